// What a report shows: the lowest severity, the checks left out, the tick
// rate for the playing time, and whether summary lines are printed.
#pragma once

#include <bitset>
#include <cstdint>

#include "check/check_table.h"
#include "check/score_report.h"

namespace scorevue {

struct ReportOptions {
  Severity lowest = Severity::Warning;
  std::bitset<kCheckCount> excluded;
  std::uint32_t ticksPerSecond = 140;  // 1 to 65535
  bool quiet = false;
  bool vanilla = false;  // what only the DOS game does is reported too
};

inline bool reported(const ReportOptions& options, const Finding& finding) {
  const CheckInfo& info = checkInfo(finding.check);
  return !options.excluded.test(static_cast<std::size_t>(finding.check)) && info.severity >= options.lowest &&
         (options.vanilla || !onlyWithVanilla(finding.check));
}

// The playing time in milliseconds, rounded down (in two steps, so that
// no tick count overflows).
inline std::uint64_t playingMilliseconds(const ScoreReport& report, const ReportOptions& options) {
  const std::uint64_t rate = options.ticksPerSecond;
  return report.ticks / rate * 1000 + report.ticks % rate * 1000 / rate;
}

}  // namespace scorevue
