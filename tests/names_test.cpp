// The naming tables and their lookups.
#include <gtest/gtest.h>

#include "names/names.h"

namespace scorevue {
namespace {

// The edges of the named ranges, 0 to 127 and 135 to 181, are tried from both sides. The last two
// cases show keys wrapping at 16 bits: 65536 acts as 0, and 65536 + 135 as 135.
TEST(InstrumentName, KeysAcrossEveryRange) {
  const struct {
    int key;
    std::string_view name;
  } cases[] = {
      {0, "Acoustic Grand Piano"},
      {29, "Overdriven Guitar"},
      {83, "Lead 4 (chiffer)"},
      {100, "FX 5 (brightness)"},
      {127, "Gun Shot"},
      {128, "*Unknown*"},
      {134, "*Unknown*"},
      {135, "Acoustic Bass Drum"},
      {152, "Chinses Cymbal"},
      {161, "Low Bango"},
      {181, "Open Triangle"},
      {182, "*Unknown*"},
      {255, "*Unknown*"},
      {-1, "*Unknown*"},
      {65536, "Acoustic Grand Piano"},
      {65536 + 135, "Acoustic Bass Drum"},
  };
  for (const auto& c : cases) EXPECT_EQ(instrumentName(c.key), c.name) << "key " << c.key;
}

// The sweep starts below zero and runs past 65536, so keys that wrap are covered too.
TEST(InstrumentName, NeverEmpty) {
  for (int key = -300; key < 70000; ++key) EXPECT_FALSE(instrumentName(key).empty()) << key;
}

TEST(DrumSetName, KnownAndUnknownBanks) {
  EXPECT_EQ(drumSetName(0), "Standard");
  EXPECT_EQ(drumSetName(25), "TR-808");
  EXPECT_EQ(drumSetName(56), "SFX");
  EXPECT_EQ(drumSetName(127), "CM-64/32L");
  // An unknown bank gives an empty optional, not the "*Unknown*" text of the other two lookups.
  for (int bank : {-1, 1, 3, 26, 126, 128, 255}) EXPECT_FALSE(drumSetName(bank).has_value()) << bank;
}

// The octave is note / 12 and the letter note % 12: 49 is 4 * 12 + 1, hence C#-4. Names go on past
// 127 up to 131, the end of octave 10.
TEST(NoteName, LetterAndOctave) {
  const struct {
    int note;
    std::string_view name;
  } cases[] = {
      {0, "C-0"},    {11, "B-0"},   {49, "C#-4"},       {60, "C-5"},        {61, "C#-5"},
      {127, "G-10"}, {131, "B-10"}, {132, "*Unknown*"}, {255, "*Unknown*"}, {-1, "*Unknown*"},
  };
  for (const auto& c : cases) EXPECT_EQ(noteName(c.note), c.name) << "note " << c.note;
}

}  // namespace
}  // namespace scorevue
