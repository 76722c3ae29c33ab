// The music driver's register writes for a score, as scoreplay logs them.
#include "capi/capi_internal.h"

using scorevue::capi::fail;

extern "C" {

int scorevue_register_log(scorevue_archive* archive, std::size_t, const char*, int, void**, std::size_t*) {
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return fail(archive, SCOREVUE_ERROR_UNSUPPORTED, scorevue::capi::kNotBuilt);
}

}  // extern "C"
