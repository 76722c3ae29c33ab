// Number reading and the switch rules of the command line.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "cli/scorevue/arguments.h"
#include "cli/scorevue/number_text.h"

namespace scorevue {
namespace {

// Leading white space is skipped, one sign is allowed, and reading stops at the first character
// that is no digit, so "70X" is 70. Text without digits in that place gives 0, and values out of
// range are clamped to the 32-bit limits.
TEST(ReadDecimal, Rules) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  const struct {
    std::string_view text;
    std::int32_t value;
  } cases[] = {
      {"", 0},
      {"X", 0},
      {"12", 12},
      {"70X", 70},
      {" \t\n\v\f\r7", 7},
      {"+5", 5},
      {"-5", -5},
      {"+-5", 0},
      {"- 5", 0},
      {"007", 7},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"99999999999999999999999", kMax},
      {"-99999999999999999999999", kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(readDecimal(c.text), c.value) << '"' << c.text << '"';
}

struct Masks {
  std::uint16_t channels;
  std::uint16_t types;
};

// Applies the switches in order to one set of options, as their effect depends on the earlier
// ones, and expects each to be accepted.
Masks masksAfter(const std::vector<std::string>& switches) {
  RunOptions options;
  for (const std::string& s : switches) EXPECT_TRUE(applyOption(s, options)) << s;
  return {options.listing.channelMask, options.listing.typeMask};
}

// The first switch replaces the full mask with its own bit, and later ones add theirs. A C without
// a number reads as 0, hence channel 0.
TEST(ApplyOption, ChannelAndTypeMasks) {
  EXPECT_EQ(masksAfter({}).channels, 0xFFFF);
  EXPECT_EQ(masksAfter({"C"}).channels, 0x0001);
  EXPECT_EQ(masksAfter({"C3", "C5"}).channels, 0x0028);
  // The bit number is taken modulo 32, then the mask keeps 16 bits. So 16 and -1 (bit 31) leave
  // nothing, 32 comes round to bit 0, and -17 to bit 15.
  EXPECT_EQ(masksAfter({"C16"}).channels, 0x0000);
  EXPECT_EQ(masksAfter({"C-1"}).channels, 0x0000);
  EXPECT_EQ(masksAfter({"C32"}).channels, 0x0001);
  EXPECT_EQ(masksAfter({"C-17"}).channels, 0x8000);
  EXPECT_EQ(masksAfter({"C99999999999"}).channels, 0x0000);   // clamped to 2^31-1: bit 31
  EXPECT_EQ(masksAfter({"C-99999999999"}).channels, 0x0001);  // clamped to -2^31: bit 0
  EXPECT_EQ(masksAfter({"E9"}).types, 0x0200);                // a bit no event type uses
  EXPECT_EQ(masksAfter({"E1", "C3"}).types, 0x0002);

  // Once all 16 bits are set, the mask equals the untouched one, so the next C3 starts afresh with
  // its own bit instead of adding to it.
  std::vector<std::string> all;
  for (int n = 0; n < 16; ++n) all.push_back(std::string(1, 'C').append(std::to_string(n)));
  EXPECT_EQ(masksAfter(all).channels, 0xFFFF);
  all.push_back("C3");
  EXPECT_EQ(masksAfter(all).channels, 0x0008);
}

// The clamped number is cut to 16 bits and accepted only if the result is above zero: 65537
// becomes 1, while 99999999999 clamps to 0x7FFFFFFF and becomes -1. A bare T keeps the current
// rate, 140 at the start.
TEST(ApplyOption, TicksPerSecond) {
  const struct {
    std::vector<std::string> switches;
    bool accepted;
    std::int16_t ticks;
  } cases[] = {
      {{"T"}, true, 140},
      {{"T70"}, true, 70},
      {{"T70X"}, true, 70},
      {{"T70", "T"}, true, 70},
      {{"T70", "T35"}, true, 35},
      {{"T0"}, false, 0},
      {{"T-5"}, false, -5},
      {{"TX"}, false, 0},
      {{"T32767"}, true, 32767},
      {{"T32768"}, false, -32768},
      {{"T65536"}, false, 0},
      {{"T65537"}, true, 1},
      {{"T-65535"}, true, 1},
      {{"T99999999999"}, false, -1},
      {{"T-99999999999"}, false, 0},
  };
  for (const auto& c : cases) {
    RunOptions options;
    bool accepted = true;
    // Overwritten on each pass, so only the last switch's answer is compared.
    for (const std::string& s : c.switches) accepted = applyOption(s, options);
    EXPECT_EQ(accepted, c.accepted) << c.switches.back();
    // A rejected rate still turns the time on and is stored, as the ticks of the rejected cases
    // show.
    EXPECT_TRUE(options.listing.time.on);
    EXPECT_EQ(options.listing.time.ticksPerSecond, c.ticks) << c.switches.back();
  }
}

// Only the first character picks the switch, and its case matters: "NONSENSE" acts as N, while "c"
// and "s" are refused.
TEST(ApplyOption, LettersAndRejections) {
  RunOptions options;
  EXPECT_TRUE(applyOption("SX", options));
  EXPECT_TRUE(options.statistics);
  EXPECT_TRUE(applyOption("NONSENSE", options));
  EXPECT_TRUE(options.noHeader);
  EXPECT_FALSE(options.help);
  EXPECT_TRUE(applyOption("HELP", options));
  EXPECT_TRUE(options.help);
  // Fresh options, because help is already set in the first ones and would hide a "?" that did
  // nothing.
  RunOptions other;
  EXPECT_TRUE(applyOption("?", other));
  EXPECT_TRUE(other.help);
  for (std::string_view rejected : {"", "X", "Z3", "c", "s", "1"})
    EXPECT_FALSE(applyOption(rejected, options)) << rejected;
}

}  // namespace
}  // namespace scorevue
