// Conversions as scoreconv makes them, and an archive written again with
// one score replaced.
#include "capi/capi_internal.h"

using scorevue::capi::fail;

namespace {

int notBuilt(scorevue_archive* archive) {
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return fail(archive, SCOREVUE_ERROR_UNSUPPORTED, scorevue::capi::kNotBuilt);
}

}  // namespace

extern "C" {

int scorevue_to_midi(scorevue_archive* archive, std::size_t, const char*, void**, std::size_t*, char**) {
  return notBuilt(archive);
}

int scorevue_to_mus(scorevue_archive* archive, std::size_t, const char*, void**, std::size_t*, char**) {
  return notBuilt(archive);
}

int scorevue_mend(scorevue_archive* archive, std::size_t, const char*, void**, std::size_t*, char**) {
  return notBuilt(archive);
}

int scorevue_replace_score(scorevue_archive* archive, std::size_t, const void*, std::size_t, void**, std::size_t*) {
  return notBuilt(archive);
}

}  // extern "C"
