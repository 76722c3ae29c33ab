// The 16-byte score header and the instrument list that follows it, read
// as values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "score/score_file.h"

namespace scorevue {

inline constexpr std::uint64_t kHeaderSize = 16;

// "MUS" and the byte 0x1A, at the start of every score.
inline constexpr std::array<std::uint8_t, 4> kScoreMagic = {0x4D, 0x55, 0x53, 0x1A};

// The fields after the magic: six 16-bit words, little-endian.
struct ScoreHeader {
  std::uint16_t scoreLength = 0;  // the event bytes up to and with the end of score
  std::uint16_t scoreStart = 0;   // file offset of the first event
  std::uint16_t primaryChannels = 0;
  std::uint16_t secondaryChannels = 0;
  std::uint16_t instrumentCount = 0;
  std::uint16_t reserved = 0;
};
inline constexpr std::uint64_t kLargestHeaderField = 0xFFFF;

// Where each field lies in the header, for the reader and the writer alike.
struct HeaderField {
  std::uint16_t ScoreHeader::*field;
  std::size_t offset;
};
inline constexpr std::array<HeaderField, 6> kHeaderFields = {{
    {&ScoreHeader::scoreLength, 4},
    {&ScoreHeader::scoreStart, 6},
    {&ScoreHeader::primaryChannels, 8},
    {&ScoreHeader::secondaryChannels, 10},
    {&ScoreHeader::instrumentCount, 12},
    {&ScoreHeader::reserved, 14},
}};

// An instrument list record is its key, its bank count and the banks, a
// byte each.
inline constexpr std::size_t kEntryHeadBytes = 2;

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
