// The header's lines for a file that ends before its instrument list does:
// every entry the header counts is listed, each read past the end as key -1
// named *Unknown*, however many there are (the lister writes them many
// lines at a time, and a block's end must fall between whole lines).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "listing/header_listing.h"
#include "score/score_file.h"
#include "score/score_header.h"
#include "text/output_buffer.h"

namespace scorevue {
namespace {

std::string headerLines(unsigned instruments) {
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
      'M', 'U', 'S', 0x1A, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00,
      static_cast<std::uint8_t>(instruments & 0xFF), static_cast<std::uint8_t>(instruments >> 8), 0x00, 0x00});
  ScoreFile file(bytes, 0, kToTheEnd, 1);
  std::string text;
  {
    OutputBuffer out(text);
    const auto header = readScoreHeader(file);
    EXPECT_TRUE(header.has_value());
    if (header) listHeader(*header, readInstrumentList(file, *header), "SCORE.MUS", out);
  }
  return text;
}

TEST(HeaderListing, EveryEntryPastTheEndIsListed) {
  const std::string unknown = "   -1  *Unknown*                     \n";
  // None, one, around the lines a block holds (4096 bytes of 38-byte
  // lines: 107), two blocks and one, several and a remainder, and many.
  for (const unsigned count : {0u, 1u, 106u, 107u, 108u, 214u, 215u, 1000u, 32767u}) {
    std::string expected =
        "File\t\t\tSCORE.MUS\nScore Length\t\t0000h  (0 bytes)\nScore Start\t\t0010h\nPrimary Channels\t1\n"
        "Secondary Channels\t0\nInstruments Used\t" +
        std::to_string(count) + "\n";
    for (unsigned i = 0; i < count; ++i) expected += unknown;
    expected += "\n";
    EXPECT_EQ(headerLines(count), expected) << count << " instruments";
  }
}

}  // namespace
}  // namespace scorevue
