// The printf-style conversions and their 16- and 32-bit printing rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "text/print_format.h"

namespace scorevue {
namespace {

template <FormatText F, typename... Args>
std::string printed(const Args&... arguments) {
  std::string text;
  {
    OutputBuffer out(text);
    print<F>(out, arguments...);
  }
  return text;
}

TEST(PrintFormat, SixteenBitConversions) {
  EXPECT_EQ(printed<"%d">(32767), "32767");
  EXPECT_EQ(printed<"%d">(32768), "-32768");
  EXPECT_EQ(printed<"%d">(65535), "-1");
  EXPECT_EQ(printed<"%d">(-1), "-1");
  EXPECT_EQ(printed<"%u">(65535), "65535");
  EXPECT_EQ(printed<"%u">(-1), "65535");
  EXPECT_EQ(printed<"%02X">(-1), "FFFF");
  EXPECT_EQ(printed<"%02X">(0x0A), "0A");
  EXPECT_EQ(printed<"%04Xh">(0x123), "0123h");
  EXPECT_EQ(printed<"%+d">(0), "+0");
  EXPECT_EQ(printed<"%+d">(-128), "-128");
  EXPECT_EQ(printed<"%+d">(127), "+127");
}

TEST(PrintFormat, ThirtyTwoBitConversions) {
  EXPECT_EQ(printed<"%ld">(2147483647), "2147483647");
  EXPECT_EQ(printed<"%ld">(2147483648LL), "-2147483648");
  EXPECT_EQ(printed<"%06lX">(0x22), "000022");
  EXPECT_EQ(printed<"%06lX">(0x1234567), "1234567");
  EXPECT_EQ(printed<"%06lX">(0x1FFFFFFFFLL), "FFFFFFFF");
  EXPECT_EQ(printed<"%8ld">(-5), "      -5");
}

// Wide hex fields, as offsets are printed, at every digit count from one to
// eight and at both sides of each power of sixteen, against the C library's
// text; narrow widths and values wider than 32 bits too.
TEST(PrintFormat, LongHexAtEveryDigitCount) {
  const auto expected = [](int width, std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X;", width, v);
    return std::string(text);
  };
  for (std::uint64_t power = 1; power <= 0x100000000ull; power *= 16) {
    for (std::uint64_t wide : {power - 1, power, power + 1, 2 * power - 1, 10 * power, 15 * power}) {
      const auto v = static_cast<std::uint32_t>(wide);
      EXPECT_EQ(printed<"%06lX;">(v), expected(6, v)) << v;
      EXPECT_EQ(printed<"%08lX;">(v), expected(8, v)) << v;
      EXPECT_EQ(printed<"%01lX;">(v), expected(1, v)) << v;
      EXPECT_EQ(printed<"%03lX;">(v), expected(3, v)) << v;
    }
  }
  EXPECT_EQ(printed<"%06lX:  ">(0xABCDEF), "ABCDEF:  ");
  EXPECT_EQ(printed<"%06lX:  ">(0x9FA0B1C), "9FA0B1C:  ");
  EXPECT_EQ(printed<"%06lX;">(0x123456789ALL), "3456789A;");
}

// Every digit count, at both sides of each power of ten, against the
// standard library's text; widths make the table-free way print them too.
TEST(PrintFormat, DecimalsAtEveryDigitCount) {
  for (std::uint32_t power = 1;; power *= 10) {
    for (std::uint32_t v : {power - 1, power, power + 1, 2 * power - 1}) {
      EXPECT_EQ(printed<"%lu">(v), std::to_string(v));
      EXPECT_EQ(printed<"%ld">(v), std::to_string(static_cast<std::int32_t>(v)));
      EXPECT_EQ(printed<"%12lu">(v), std::string(12 - std::to_string(v).size(), ' ') + std::to_string(v));
    }
    if (power == 1000000000) break;
  }
  EXPECT_EQ(printed<"%lu">(4294967295u), "4294967295");
  EXPECT_EQ(printed<"%ld">(-2147483647 - 1), "-2147483648");
}

// Every number up to 300 000 and many random ones, of every digit count,
// must read as the standard library writes them.
TEST(PrintFormat, ManyDecimals) {
  std::uint32_t state = 2463534242u;
  for (std::uint32_t i = 0; i < 600000; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const std::uint32_t v = i < 300000 ? i : state >> (i % 32);
    ASSERT_EQ(printed<"%lu;">(v), std::to_string(v) + ";") << v;
  }
}

TEST(PrintFormat, WidthsAndPadding) {
  EXPECT_EQ(printed<"[%3d]">(5), "[  5]");
  EXPECT_EQ(printed<"[%3d]">(-1), "[ -1]");
  EXPECT_EQ(printed<"[%3d]">(1234), "[1234]");
  EXPECT_EQ(printed<"[%5d]">(40000), "[-25536]");
  EXPECT_EQ(printed<"[%02d]">(7), "[07]");
  EXPECT_EQ(printed<"[%02d]">(-3), "[-3]");
  EXPECT_EQ(printed<"[%03d]">(-5), "[-05]");
  EXPECT_EQ(printed<"[%-6s]">("ab"), "[ab    ]");
  EXPECT_EQ(printed<"[%9s]">(""), "[         ]");
  EXPECT_EQ(printed<"[%-3s]">("abcdef"), "[abcdef]");
  EXPECT_EQ(printed<"\t%s and %s\n">("one", std::string("two")), "\tone and two\n");
}

TEST(PrintFormat, TextLongerThanTheBuffer) {
  const std::string huge(3 * OutputBuffer::kCapacity + 7, 'x');
  EXPECT_EQ(printed<"<%s>">(huge), "<" + huge + ">");
}

}  // namespace
}  // namespace scorevue
