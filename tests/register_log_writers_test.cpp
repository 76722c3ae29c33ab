// The VGM and DRO writers on hand-made writes: each file's whole bytes as
// the formats lay them out, the waits' and delays' shortest codes, the
// loop, the chips each format holds, and the GD3 tag's UTF-16.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reglog/dro_writer.h"
#include "reglog/vgm_writer.h"
#include "support/register_log_reader.h"

namespace scorevue::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites four bytes in place, low byte first: 0x151 goes in as 51 01 00 00. The vector must
// already reach at + 4, for nothing here grows it.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Takes ints so that character literals, hex bytes and computed values can share one braced list.
// Each is cut to its low byte, so a larger value must be split by the caller.
void add(Bytes& b, std::initializer_list<int> bytes) {
  for (const int x : bytes) b.push_back(static_cast<std::uint8_t>(x));
}
// A UTF-16LE GD3 string of ASCII text, with its terminator.
void addTagString(Bytes& b, const std::string& text) {
  for (const char c : text) add(b, {c, 0});
  add(b, {0, 0});
}

// Each gap between write times is picked to force one wait code. 0x70 to 0x7F wait 1 to 16
// samples, 0x62 and 0x63 stand for 735 and 882, and 0x61 carries a 16-bit count, low byte first. A
// gap of 65536 is one more than that count can hold, so it takes two commands.
TEST(VgmWriter, EachWaitTakesItsShortestCommandAndTheFileIsLaidOutAsTheFormatSays) {
  reglog::VgmWriter writer({false, 1}, {"D_E1M1", "DOOM.WAD", "me", "n"});
  writer.write(0, 0, 0x01, 0x20);
  writer.write(0, 0, 0x40, 0x3F);                                // at the same time: no wait between
  writer.write(1, 0, 0xA0, 0x01);                                // 1: 0x70
  writer.write(17, 0, 0xA0, 0x02);                               // 16: 0x7F
  writer.write(34, 0, 0xA0, 0x03);                               // 17: 0x61 11 00
  writer.write(34 + 735, 0, 0xA0, 0x04);                         // 0x62
  writer.write(34 + 735 + 882, 0, 0xA0, 0x05);                   // 0x63
  writer.write(34 + 735 + 882 + 65536, 0, 0xB0, 0x20);           // 0x61 FF FF, 0x70
  const Bytes file = writer.finish(34 + 735 + 882 + 65536 + 5);  // 0x74
  ASSERT_EQ(writer.error(), "");

  // The commands in order: 0x5A, register, value for a write, with the waits between them. The
  // closing 0x66 ends the data.
  Bytes data;
  add(data,
      {0x5A, 0x01, 0x20, 0x5A, 0x40, 0x3F, 0x70, 0x5A, 0xA0, 0x01, 0x7F, 0x5A, 0xA0, 0x02, 0x61, 0x11, 0x00, 0x5A, 0xA0,
       0x03, 0x62, 0x5A, 0xA0, 0x04, 0x63, 0x5A, 0xA0, 0x05, 0x61, 0xFF, 0xFF, 0x70, 0x5A, 0xB0, 0x20, 0x74, 0x66});
  // Eleven strings in the tag's fixed order; the writer's four land at 0, 2, 9 and 10 and the
  // others stay empty, each still with its terminator.
  Bytes strings;
  for (const char* s : {"D_E1M1", "", "DOOM.WAD", "", "", "", "", "", "", "me", "n"}) addTagString(strings, s);
  Bytes expected(0x80, 0);
  expected[0] = 'V', expected[1] = 'g', expected[2] = 'm', expected[3] = ' ';
  put32(expected, 0x08, 0x151);
  put32(expected, 0x18, 34 + 735 + 882 + 65536 + 5);
  // Header offsets count from their own field: 0x34 + 0x4C = 0x80, the first byte after the
  // header.
  put32(expected, 0x34, 0x4C);
  put32(expected, 0x50, 3579545);
  expected.insert(expected.end(), data.begin(), data.end());
  // Has to be set before the tag is appended, while the size still marks where the tag starts:
  // 0x80 + 37 bytes of data = 0xA5, stored as 0x91.
  put32(expected, 0x14, static_cast<std::uint32_t>(expected.size() - 0x14));
  add(expected, {'G', 'd', '3', ' ', 0x00, 0x01, 0x00, 0x00});
  // One byte is enough for the length: 17 characters and 11 terminators at two bytes each make 56.
  // Tags of 256 bytes or more would need the higher bytes filled too.
  add(expected, {static_cast<int>(strings.size()), 0, 0, 0});
  expected.insert(expected.end(), strings.begin(), strings.end());
  // Comes last, since it counts everything after the field itself, the tag included.
  put32(expected, 0x04, static_cast<std::uint32_t>(expected.size() - 4));
  EXPECT_EQ(file, expected);
}

TEST(VgmWriter, TheLoopStartsAtTheMarkedCommandAndALoopOfNoLengthIsNone) {
  reglog::VgmWriter looping({false, 1}, {});
  looping.write(0, 0, 0x01, 0x20);
  // The mark falls between two writes at the same time, so only the write's index can show that
  // the loop leaves out the first one. The loop still lasts all 630 samples.
  looping.markLoop();
  looping.write(0, 0, 0xB0, 0x20);
  looping.write(315, 0, 0xB0, 0x00);
  const ReadLog log = readVgm(looping.finish(630));
  ASSERT_EQ(log.problem, "");
  ASSERT_TRUE(log.loopWrite);
  EXPECT_EQ(*log.loopWrite, 1u);
  EXPECT_EQ(log.loopTime, 0u);
  EXPECT_EQ(log.loopSamples, 630u);
  EXPECT_EQ(log.totalSamples, 630u);
  EXPECT_EQ(log.waited, 630u);

  reglog::VgmWriter empty({false, 1}, {});
  empty.write(0, 0, 0x01, 0x20);
  empty.markLoop();
  const Bytes bytes = empty.finish(0);
  const ReadLog none = readVgm(bytes);
  ASSERT_EQ(none.problem, "");
  EXPECT_FALSE(none.loopWrite);
  EXPECT_EQ(none.loopSamples, 0u);
  // The four bytes of the loop offset; their OR is zero only if each of them is.
  EXPECT_EQ(bytes[0x1C] | bytes[0x1D] | bytes[0x1E] | bytes[0x1F], 0);
}

// Bit 8 of a register number picks the OPL3's second port. For a pair of OPL2s the header keeps
// one clock, with bit 30 set to say there are two.
TEST(VgmWriter, AnOpl3WritesItsTwoPortsAndTwoOpl2sTheSecondChipsCommand) {
  reglog::VgmWriter opl3({true, 1}, {});
  opl3.write(0, 0, 0x105, 0x01);
  opl3.write(0, 0, 0x0A0, 0x44);
  const ReadLog three = readVgm(opl3.finish(1));
  ASSERT_EQ(three.problem, "");
  EXPECT_EQ(three.ymf262Clock, 14318180u);
  EXPECT_EQ(three.ym3812Clock, 0u);
  EXPECT_EQ(three.writes, (std::vector<LoggedWrite>{{0, 0, 0x105, 0x01}, {0, 0, 0x0A0, 0x44}}));

  reglog::VgmWriter dual({false, 2}, {});
  dual.write(0, 1, 0xB0, 0x21);
  dual.write(2, 0, 0xB0, 0x22);
  const Bytes bytes = dual.finish(2);
  const ReadLog two = readVgm(bytes);
  ASSERT_EQ(two.problem, "");
  EXPECT_EQ(two.ym3812Clock, 3579545u | 0x40000000u);
  // The data starts at 0x80 and a write at time 0 needs no wait, so this byte is the first write's
  // command: 0xAA for the second chip, where the first has 0x5A.
  EXPECT_EQ(bytes[0x80], 0xAA);
  EXPECT_EQ(two.writes, (std::vector<LoggedWrite>{{0, 1, 0xB0, 0x21}, {2, 0, 0xB0, 0x22}}));
}

TEST(VgmWriter, TagsAreUtf16WithSurrogatePairsAndBadBytesReplaced) {
  // The bytes after D_ are U+00DC and U+1F3B5; the latter is beyond 16 bits and becomes the pair
  // D83C DFB5. 0xFF can't occur in UTF-8. The second literal is split because the b would
  // otherwise be read as part of the hex escape.
  reglog::VgmWriter writer({false, 1}, {"D_\xC3\x9C\xF0\x9F\x8E\xB5",
                                        "a\xFF"
                                        "b",
                                        "", ""});
  const ReadLog log = readVgm(writer.finish(0));
  ASSERT_EQ(log.problem, "");
  ASSERT_EQ(log.tags.size(), 11u);
  EXPECT_EQ(log.tags[0], (std::u16string{u'D', u'_', 0x00DC, 0xD83C, 0xDFB5}));
  EXPECT_EQ(log.tags[2], (std::u16string{u'a', 0xFFFD, u'b'}));
}

TEST(DroWriter, PairsDelaysAndCodemapAreLaidOutAsTheFormatSays) {
  reglog::DroWriter writer({false, 2});
  writer.write(0, 0, 0x40, 0x00);  // a reset chip's value, never written: left out
  writer.write(0, 0, 0x20, 0x21);
  writer.write(7, 0, 0xA0, 0x44);
  writer.write(7, 0, 0xA0, 0x00);                       // written before: kept
  writer.write(263, 0, 0xB0, 0x31);                     // 256 ms: one long delay
  writer.write(264, 1, 0xB0, 0x32);                     // 1 ms; the second chip
  writer.write(264, 1, 0x20, 0x00);                     // 0 on the second chip, never written there: left out
  const Bytes file = writer.finish(264 + 65536 + 300);  // 257 x 256 ms and 44 ms
  ASSERT_EQ(writer.error(), "");
  // After the signature come the version, the number of pairs, the length in milliseconds, then
  // the hardware, the two delay codes and the codemap. Register 0x40 is missing from the codemap
  // because its only write was left out.
  Bytes expected = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 2, 0, 0, 0};
  add(expected, {11, 0, 0, 0});  // pairs
  const std::uint32_t ms = 264 + 65536 + 300;
  add(expected, {static_cast<int>(ms & 0xFF), static_cast<int>((ms >> 8) & 0xFF), static_cast<int>(ms >> 16), 0});
  add(expected, {1, 0, 0, 0x7E, 0x7F, 3, 0x20, 0xA0, 0xB0});
  // Pairs of codemap index and value. A delay's value is one less than its count: 0x7E 6 is 7 ms,
  // and 0x7F 255, 0x7F 0, 0x7E 43 are 65536 + 256 + 44 ms. 0x82 is index 2, register 0xB0, with
  // bit 7 set for the second chip.
  add(expected, {0x00, 0x21, 0x7E, 6,    0x01, 0x44, 0x01, 0x00, 0x7F, 0,    0x02,
                 0x31, 0x7E, 0,    0x82, 0x32, 0x7F, 255,  0x7F, 0,    0x7E, 43});
  EXPECT_EQ(file, expected);

  const ReadLog log = readDro(file);
  ASSERT_EQ(log.problem, "");
  EXPECT_EQ(log.waited, ms);
  EXPECT_EQ(log.writes.back(), (LoggedWrite{264, 1, 0xB0, 0x32}));
}

TEST(DroWriter, AnOpl3sSecondSetTakesBitSevenAndTooManyRegistersAreAnError) {
  reglog::DroWriter opl3({true, 1});
  opl3.write(0, 0, 0x105, 0x01);
  opl3.write(0, 0, 0x0B0, 0x20);
  // Shares its low byte with the write before it, so the two read back apart only if the set is
  // kept.
  opl3.write(0, 0, 0x1B0, 0x20);
  const ReadLog log = readDro(opl3.finish(10));
  ASSERT_EQ(log.problem, "");
  EXPECT_EQ(log.hardware, 2);
  EXPECT_EQ(log.writes, (std::vector<LoggedWrite>{{0, 0, 0x105, 1}, {0, 0, 0x0B0, 0x20}, {0, 0, 0x1B0, 0x20}}));

  reglog::DroWriter crowded({false, 1});
  // Seven bits of index give 128 codes and the delays take two, which leaves 126. The value is 1
  // because a first write of 0 could be left out and would not use up a code.
  for (int reg = 0; reg < 126; ++reg) crowded.write(0, 0, static_cast<std::uint16_t>(reg), 1);
  EXPECT_EQ(crowded.error(), "");
  crowded.write(0, 0, 0x80, 1);
  EXPECT_EQ(crowded.error(), "writes more registers than a DRO log can name (126)");
  // After the error the log yields no bytes at all, not a shortened file.
  EXPECT_TRUE(crowded.finish(0).empty());
}

TEST(LogChips, EachFormatHoldsOneOrTwoOpl2sOrOneOpl3) {
  // An empty refusal means that the format can hold the chips.
  struct Case {
    reglog::LogFormat format;
    bool opl3;
    int count;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {reglog::LogFormat::Vgm, false, 1, ""},
      {reglog::LogFormat::Vgm, false, 2, ""},
      {reglog::LogFormat::Vgm, false, 3, "a VGM log holds one or two OPL2 chips, not 3"},
      {reglog::LogFormat::Vgm, true, 1, ""},
      {reglog::LogFormat::Vgm, true, 2, "a VGM log holds one OPL3 chip, not 2 (two chips go with --synth=opl)"},
      {reglog::LogFormat::Dro, false, 2, ""},
      {reglog::LogFormat::Dro, false, 6, "a DRO log holds one or two OPL2 chips, not 6"},
      {reglog::LogFormat::Dro, true, 4, "a DRO log holds one OPL3 chip, not 4 (two chips go with --synth=opl)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reglog::unfitChips(c.format, {c.opl3, c.count}), c.refusal) << c.count;
    // The log built for the same chips must report the same text through error(), so a caller that
    // skips the check above still gets the refusal.
    EXPECT_EQ(reglog::makeRegisterLog(c.format, {c.opl3, c.count}, {})->error(), c.refusal);
  }
}

}  // namespace
}  // namespace scorevue::testing
