// A score's listing: what the lister prints for it.
#include "capi/capi_internal.h"

using scorevue::capi::fail;

extern "C" {

int scorevue_listing(scorevue_archive* archive, std::size_t index, const char* switches, char** text,
                     std::size_t* length, int* exit_status) {
  (void)index;
  (void)switches;
  (void)text;
  (void)length;
  (void)exit_status;
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return fail(archive, SCOREVUE_ERROR_UNSUPPORTED, scorevue::capi::kNotBuilt);
}

}  // extern "C"
