// The 16-byte score header and the instrument list that follows it, read
// as values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "score/score_file.h"

namespace scorevue {

inline constexpr std::uint64_t kHeaderSize = 16;

// Multi-byte fields are little-endian.
struct ScoreHeader {
  std::uint16_t scoreLength = 0;
  std::uint16_t scoreStart = 0;  // file offset of the first event
  std::uint16_t primaryChannels = 0;
  std::uint16_t secondaryChannels = 0;
  std::uint16_t instrumentCount = 0;
  std::uint16_t reserved = 0;
};

// One record of the instrument list. Each byte is as read: kEndOfFile past
// the end of the file. A bank count read past the end counts as no banks.
struct InstrumentEntry {
  int key = 0;
  int bankCount = 0;
  std::vector<int> banks;
};

struct InstrumentList {
  // The entries that begin inside the file.
  std::vector<InstrumentEntry> entries;
  // The entries after them, past the end of the file: each reads as key
  // kEndOfFile with no banks, so they are only counted.
  unsigned entriesPastTheEnd = 0;
  std::uint64_t end = kHeaderSize;  // the offset after the list (the end of the file when cut off)
  bool cutOff = false;              // the end of the file came inside the list
};

// Whether bytes begin with the MUS magic, "MUS" and the byte 0x1A.
bool startsWithScoreMagic(std::span<const std::uint8_t> bytes);

// Reads the header from the start of the file; none when the file is shorter
// than the header or does not begin with the MUS magic.
std::optional<ScoreHeader> readScoreHeader(ScoreFile& file);

// Reads the list right after the header (the file must stand there).
InstrumentList readInstrumentList(ScoreFile& file, const ScoreHeader& header);

}  // namespace scorevue
