// Header check and the header and instrument-list lines.
#include "listing/score_header.h"

#include <algorithm>
#include <array>
#include <string>

#include "listing/print_format.h"
#include "names/names.h"

namespace scorevue {
namespace {

// Takes in the sixteen header bytes, checks the magic and unpacks the fields, then on request
// lists them and the instrument records. All reading goes through one ScoreFile and its position:
// the header has to be consumed first, so that the next byte is the first instrument's key.
// Records are printed as they are read, until the count is reached or the file ends.
constexpr std::size_t kHeaderSize = 16;
constexpr std::array<std::uint8_t, 4> kMagic = {0x4D, 0x55, 0x53, 0x1A};  // "MUS" 0x1A

std::uint16_t littleEndian16(const std::array<std::uint8_t, kHeaderSize>& bytes, std::size_t at) {
  // Low byte first: 0x34 then 0x12 gives 0x1234.
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// A bank count read past the end of the file counts as no banks.
int banksToRead(int bankCount) { return bankCount == kEndOfFile ? 0 : bankCount; }

void listInstrument(ScoreFile& file, OutputBuffer& out) {
  InstrumentEntry entry;
  entry.key = file.readByte();
  entry.bankCount = file.readByte();
  print<"  %3d  %-30s">(out, entry.key, instrumentName(entry.key));
  // kEndOfFile is not zero, so without this mapping a cut-off record would show the word "bank"
  // with no numbers after it.
  const int banks = banksToRead(entry.bankCount);
  if (banks != 0) {
    print<"  bank">(out);
    for (int i = 0; i < banks; ++i) {
      const int bank = file.readByte();
      print<" %d">(out, bank);
      if (const auto name = drumSetName(bank)) print<" (%s)">(out, *name);
    }
  }
  print<"\n">(out);
}

// Past the end of the file every entry reads as key -1 with no banks, so
// the remaining entries are one and the same line.
void listEntriesPastTheEnd(unsigned count, OutputBuffer& out) {
  std::string line(formattedRoom<"  %3d  %-30s\n">(kEndOfFile, instrumentName(kEndOfFile)), '\0');
  // formattedRoom gives an upper bound, so the string is cut to the end that formatInto returns.
  line.resize(static_cast<std::size_t>(
      formatInto<"  %3d  %-30s\n">(line.data(), kEndOfFile, instrumentName(kEndOfFile)) - line.data()));
  for (; count > 0; --count) out.append(line);
}

}  // namespace

HeaderResult readScoreHeader(ScoreFile& file, ScoreHeader& header, std::string_view fileName,
                             bool listHeader, OutputBuffer& out) {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  for (std::uint8_t& byte : bytes) {
    const int value = file.readByte();
    if (value == kEndOfFile) break;
    byte = static_cast<std::uint8_t>(value);
  }
  // A short header leaves its remaining bytes zero but may still hold the magic, so the end of the
  // file is tested too.
  if (file.atEnd() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    print<"Bad file.\n">(out);
    return HeaderResult::BadFile;
  }
  header.scoreLength = littleEndian16(bytes, 4);
  header.scoreStart = littleEndian16(bytes, 6);
  header.primaryChannels = littleEndian16(bytes, 8);
  header.secondaryChannels = littleEndian16(bytes, 10);
  header.instrumentCount = littleEndian16(bytes, 12);
  header.reserved = littleEndian16(bytes, 14);
  if (!listHeader) return HeaderResult::Valid;

  print<"File\t\t\t%s\n">(out, fileName);
  print<"Score Length\t\t%04Xh  (%u bytes)\n">(out, header.scoreLength, header.scoreLength);
  print<"Score Start\t\t%04Xh\n">(out, header.scoreStart);
  print<"Primary Channels\t%d\n">(out, header.primaryChannels);
  print<"Secondary Channels\t%d\n">(out, header.secondaryChannels);
  print<"Instruments Used\t%d\n">(out, header.instrumentCount);
  for (unsigned i = 0; i < header.instrumentCount; ++i) {
    // Tested before each record, so one cut off midway is still listed by listInstrument. With a
    // count of 10 and the end found at i = 3, seven lines remain.
    if (file.atEnd()) {
      listEntriesPastTheEnd(header.instrumentCount - i, out);
      break;
    }
    listInstrument(file, out);
  }
  print<"\n">(out);
  return HeaderResult::Valid;
}

}  // namespace scorevue
