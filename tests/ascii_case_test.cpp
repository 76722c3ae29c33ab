// Names are compared with ASCII letters folded and every other byte as it
// is: "É" (C3 89) and "é" (C3 A9) differ, as they do on the game's side.
#include <gtest/gtest.h>

#include <string_view>

#include "ascii/ascii_case.h"

namespace scorevue {
namespace {

TEST(AsciiCase, OnlyAsciiLettersAreFolded) {
  EXPECT_EQ(asciiUpperCased("d_runnin.mus"), "D_RUNNIN.MUS");
  EXPECT_EQ(asciiLowerCased("Music/D_E1M1.Mid"), "music/d_e1m1.mid");
  // The bytes next to the letters ('@' '[' '`' '{') and UTF-8 stay.
  EXPECT_EQ(asciiUpperCased("@[`{az\xC3\xA9"), "@[`{AZ\xC3\xA9");
  EXPECT_EQ(asciiLowerCased("@[`{AZ\xC3\x89"), "@[`{az\xC3\x89");
}

TEST(AsciiCase, EqualIgnoringCase) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"D_RUNNIN", "d_runnin", true},
      {"music/D_Stalks.MUS", "MUSIC/d_stalks.mus", true},
      {"", "", true},
      {"D_RUNNIN", "D_RUNNI", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\xC3\x89", "\xC3\xA9", false},  // É and é
  };
  for (const Case& c : cases) EXPECT_EQ(equalIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
  static_assert(equalIgnoringAsciiCase("GENMIDI", "genmidi"));
}

}  // namespace
}  // namespace scorevue
