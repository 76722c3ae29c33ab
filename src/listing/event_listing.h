// The event listing: every event of the score with its offset, bytes and
// meaning, its delays, optional playing times and the channel and type filters.
#pragma once

#include <cstdint>

#include "listing/output_buffer.h"
#include "listing/playing_time.h"
#include "listing/score_file.h"
#include "listing/score_header.h"
#include "stats/usage_tables.h"

namespace scorevue {

// A mask with all 16 bits set filters nothing.
inline constexpr std::uint16_t kAllSet = 0xFFFF;

struct ListingOptions {
  std::uint16_t channelMask = kAllSet;  // bit n: channel n
  std::uint16_t typeMask = kAllSet;     // bit n: event type n
  TimeDisplay time;
};

// Long listings keep the text of each event line they make and copy it for
// lines seen again; this many lines come first, made one by one.
inline constexpr std::uint64_t kLinesBeforeKeeping = 1 << 16;

// Lists from the header's score start to the end of the file. When `usage`
// is given, every play, release and delay, shown or not, is counted in it.
// Tests set `linesBeforeKeeping` to 0 to check the kept lines on short scores.
void listEvents(ScoreFile& file, const ScoreHeader& header, const ListingOptions& options, OutputBuffer& out,
                UsageTables* usage, std::uint64_t linesBeforeKeeping = kLinesBeforeKeeping);

}  // namespace scorevue
