// Reading the header's fields and the instrument list's records.
#include "score/score_header.h"

#include <algorithm>
#include <array>

namespace scorevue {
namespace {

// Needs `at + 1` inside the header. The low byte comes first: 0x34 then 0x12 gives 0x1234.
std::uint16_t littleEndian16(const std::array<std::uint8_t, kHeaderSize>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

InstrumentEntry readEntry(ScoreFile& file) {
  InstrumentEntry entry;
  entry.key = file.readByte();
  entry.bankCount = file.readByte();
  // kEndOfFile is -1, which the cast in reserve() would turn into an enormous size.
  const int banks = entry.bankCount == kEndOfFile ? 0 : entry.bankCount;
  entry.banks.reserve(static_cast<std::size_t>(banks));
  for (int i = 0; i < banks; ++i) entry.banks.push_back(file.readByte());
  return entry;
}

}  // namespace

bool startsWithScoreMagic(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kScoreMagic.size() && std::equal(kScoreMagic.begin(), kScoreMagic.end(), bytes.begin());
}

std::optional<ScoreHeader> readScoreHeader(ScoreFile& file) {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  for (std::uint8_t& byte : bytes) {
    const int value = file.readByte();
    if (value == kEndOfFile) return std::nullopt;
    byte = static_cast<std::uint8_t>(value);
  }
  if (!startsWithScoreMagic(bytes)) return std::nullopt;
  ScoreHeader header;
  // The table holds pointers to members, so each pass fills the field its row names.
  for (const HeaderField& f : kHeaderFields) header.*f.field = littleEndian16(bytes, f.offset);
  return header;
}

InstrumentList readInstrumentList(ScoreFile& file, const ScoreHeader& header) {
  InstrumentList list;
  for (unsigned i = 0; i < header.instrumentCount; ++i) {
    // atEnd() turns true only after a read has failed. With five records and the file ending
    // inside the third, that one is kept with kEndOfFile in its unread places and the other two
    // are counted here.
    if (file.atEnd()) {
      list.entriesPastTheEnd = header.instrumentCount - i;
      break;
    }
    list.entries.push_back(readEntry(file));
  }
  // A list whose last byte is also the file's last is not cut off, since nothing tried to read
  // beyond it.
  list.cutOff = file.atEnd();
  list.end = file.position();
  return list;
}

}  // namespace scorevue
