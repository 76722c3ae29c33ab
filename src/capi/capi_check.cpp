// A score's checks: the findings as scorecheck reports them.
#include "capi/capi_internal.h"

using scorevue::capi::fail;

extern "C" {

int scorevue_check(scorevue_archive* archive, std::size_t index, const char* options,
                   const scorevue_findings** findings) {
  (void)index;
  (void)options;
  (void)findings;
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return fail(archive, SCOREVUE_ERROR_UNSUPPORTED, scorevue::capi::kNotBuilt);
}

std::size_t scorevue_findings_count(const scorevue_findings* findings) {
  return findings != nullptr ? findings->records.size() : 0;
}

const scorevue_finding* scorevue_findings_get(const scorevue_findings* findings, std::size_t index) {
  if (findings == nullptr || index >= findings->records.size()) return nullptr;
  return &findings->records[index];
}

const char* scorevue_findings_json(const scorevue_findings* findings) {
  return findings != nullptr ? findings->json.c_str() : nullptr;
}

const char* scorevue_findings_summary(const scorevue_findings* findings) {
  return findings != nullptr ? findings->summary.c_str() : nullptr;
}

}  // extern "C"
