// The header and instrument-list lines.
#include "listing/header_listing.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "names/names.h"
#include "text/print_format.h"

namespace scorevue {
namespace {

void listInstrument(const InstrumentEntry& entry, OutputBuffer& out) {
  print<"  %3d  %-30s">(out, entry.key, instrumentName(entry.key));
  if (!entry.banks.empty()) {
    print<"  bank">(out);
    for (const int bank : entry.banks) {
      print<" %d">(out, bank);
      if (const auto name = drumSetName(bank)) print<" (%s)">(out, *name);
    }
  }
  print<"\n">(out);
}

constexpr std::size_t kLinesBlock = 4096;

// Past the end of the file every entry reads as key -1 with no banks, so
// the remaining entries are one and the same line.
void listEntriesPastTheEnd(unsigned count, OutputBuffer& out) {
  std::string line(formattedRoom<"  %3d  %-30s\n">(kEndOfFile, instrumentName(kEndOfFile)), '\0');
  line.resize(static_cast<std::size_t>(
      formatInto<"  %3d  %-30s\n">(line.data(), kEndOfFile, instrumentName(kEndOfFile)) - line.data()));
  // Written many lines at a time: a header may claim 65535 instruments.
  const std::size_t perBlock = std::max<std::size_t>(1, kLinesBlock / line.size());
  std::string block;
  for (std::size_t i = 0; i < std::min<std::size_t>(count, perBlock); ++i) block += line;
  for (; count >= perBlock; count -= static_cast<unsigned>(perBlock)) out.append(block);
  out.append(std::string_view(block).substr(0, count * line.size()));
}

}  // namespace

void listHeader(const ScoreHeader& header, const InstrumentList& instruments, std::string_view fileName,
                OutputBuffer& out) {
  print<"File\t\t\t%s\n">(out, fileName);
  print<"Score Length\t\t%04Xh  (%u bytes)\n">(out, header.scoreLength, header.scoreLength);
  print<"Score Start\t\t%04Xh\n">(out, header.scoreStart);
  print<"Primary Channels\t%d\n">(out, header.primaryChannels);
  print<"Secondary Channels\t%d\n">(out, header.secondaryChannels);
  print<"Instruments Used\t%d\n">(out, header.instrumentCount);
  for (const InstrumentEntry& entry : instruments.entries) listInstrument(entry, out);
  listEntriesPastTheEnd(instruments.entriesPastTheEnd, out);
  print<"\n">(out);
}

}  // namespace scorevue
