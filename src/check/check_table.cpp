// Looking up checks and severities by name.
#include "check/check_table.h"

namespace scorevue {

// checkInfo() uses a check's number as its row, so a row out of place would give the wrong name
// and severity. This stops the build instead.
static_assert([] {
  for (std::size_t i = 0; i < kChecks.size(); ++i)
    if (static_cast<std::size_t>(kChecks[i].check) != i) return false;
  return true;
}());

std::string_view severityName(Severity severity) {
  switch (severity) {
    case Severity::Info: return "info";
    case Severity::Warning: return "warning";
    case Severity::Error: return "error";
  }
  return "error";
}

// Goes through severityName(), so the two cannot disagree. The match is exact, and "Error" finds
// nothing.
std::optional<Severity> findSeverity(std::string_view name) {
  for (Severity severity : {Severity::Info, Severity::Warning, Severity::Error})
    if (severityName(severity) == name) return severity;
  return std::nullopt;
}

std::optional<Check> findCheck(std::string_view name) {
  for (const CheckInfo& info : kChecks)
    if (info.name == name) return info.check;
  return std::nullopt;
}

}  // namespace scorevue
