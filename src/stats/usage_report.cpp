// One row per instrument key that was played, in key order.
#include "stats/usage_report.h"

#include "names/names.h"
#include "text/print_format.h"

namespace scorevue {

// Keys that were never played get no row. The list is the same whatever the time setting: only the
// content of the last column depends on it.
void printUsageStatistics(const UsageTables& usage, TimeDisplay time, OutputBuffer& out) {
  print<
      "\nInstrument Usage Statistics:\n\n  #  Name                      Used cnt   Total time\n"
      "--------------------------------------------------------------\n">(out);
  for (unsigned key = 0; key < kInstrumentKeys; ++key) {
    if (usage.useCount(key) == 0) continue;
    // This total includes notes still sounding, up to the last delay counted.
    const std::int32_t total = usage.totalTicks(key);
    // A default text stands in when times are off, so one row format serves both cases.
    const PlayingTimeText playing = time.on ? formatPlayingTime(total, time.ticksPerSecond) : PlayingTimeText{};
    print<"%3d  %-25s %5d      %8ld  %9s\n">(out, key, instrumentName(static_cast<int>(key)), usage.useCount(key),
                                             total, playing.view());
  }
}

}  // namespace scorevue
