// The 16-byte score header, its check, and the header and instrument-list listing.
#pragma once

#include <cstdint>
#include <string_view>

#include "listing/output_buffer.h"
#include "listing/score_file.h"

namespace scorevue {

// Multi-byte fields are little-endian.
struct ScoreHeader {
  std::uint16_t scoreLength = 0;
  std::uint16_t scoreStart = 0;  // file offset of the first event
  std::uint16_t primaryChannels = 0;
  std::uint16_t secondaryChannels = 0;
  std::uint16_t instrumentCount = 0;
  std::uint16_t reserved = 0;
};

// One record of the instrument list, which follows the header directly.
// Each byte is as read: kEndOfFile past the end of the file.
struct InstrumentEntry {
  int key = 0;
  int bankCount = 0;
};

enum class HeaderResult { Valid, BadFile };

// Reads and checks the header into `header`. On a bad file prints "Bad file.".
// Unless `listHeader` is false, lists the header fields and the instrument
// list, with `fileName` on the "File" line.
HeaderResult readScoreHeader(ScoreFile& file, ScoreHeader& header, std::string_view fileName,
                             bool listHeader, OutputBuffer& out);

}  // namespace scorevue
