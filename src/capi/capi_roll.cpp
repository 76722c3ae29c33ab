// A score's piano roll as scoreroll draws it.
#include "capi/capi_internal.h"

using scorevue::capi::fail;

extern "C" {

int scorevue_roll_svg(scorevue_archive* archive, std::size_t index, const char* options, char** svg,
                      std::size_t* length) {
  (void)index;
  (void)options;
  (void)svg;
  (void)length;
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return fail(archive, SCOREVUE_ERROR_UNSUPPORTED, scorevue::capi::kNotBuilt);
}

}  // extern "C"
