// The usage counters: keys, wrapping, and totals kept against a plain
// per-delay sum over all keys.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "stats/usage_tables.h"

namespace scorevue {
namespace {

TEST(UsageKey, PercussionAndMelodic) {
  EXPECT_EQ(usageKey(15, 36, 7), 136u);
  EXPECT_EQ(usageKey(15, 0xA4, 7), 136u);  // the volume flag is not part of the note
  EXPECT_EQ(usageKey(15, -1, 7), 227u);    // the end-of-file value
  EXPECT_EQ(usageKey(3, 60, 7), 7u);
  EXPECT_EQ(usageKey(0, 60, 200), 200u);
}

TEST(UsageTables, WrappingCounts) {
  UsageTables usage;
  usage.releaseNote(5);
  EXPECT_EQ(usage.soundingNotes(5), 255);
  usage.delay(2);
  EXPECT_EQ(usage.totalTicks(5), 510);
  for (int i = 0; i < 65536; ++i) usage.playNote(9);
  EXPECT_EQ(usage.useCount(9), 0);
  EXPECT_EQ(usage.soundingNotes(9), 0);
}

TEST(UsageTables, TotalsWrapAtThirtyTwoBits) {
  UsageTables usage;
  usage.playNote(1);
  usage.playNote(1);
  usage.delay(0x40000000);
  EXPECT_EQ(usage.totalTicks(1), std::int32_t{-2147483647 - 1});
  usage.delay(-5);  // a delay whose top bit is set is a negative value
  EXPECT_EQ(usage.totalTicks(1), std::int32_t{2147483638});
}

TEST(UsageTables, MatchesAPlainSumOverAllKeys) {
  UsageTables usage;
  std::array<std::uint8_t, 256> sounding{};
  std::array<std::uint32_t, 256> total{};
  std::mt19937 random(7);  // 32-bit results
  for (int step = 0; step < 200000; ++step) {
    const auto key = static_cast<unsigned>(random() % 12 * 20);
    switch (random() % 3) {
      case 0:
        usage.playNote(key);
        ++sounding[key];
        break;
      case 1:
        usage.releaseNote(key);
        --sounding[key];
        break;
      default: {
        const auto ticks = static_cast<std::int32_t>(random());
        usage.delay(ticks);
        for (unsigned k = 0; k < 256; ++k) total[k] += sounding[k] * static_cast<std::uint32_t>(ticks);
      }
    }
  }
  for (unsigned k = 0; k < 256; ++k) {
    EXPECT_EQ(usage.totalTicks(k), static_cast<std::int32_t>(total[k])) << k;
    EXPECT_EQ(usage.soundingNotes(k), sounding[k]) << k;
  }
}

}  // namespace
}  // namespace scorevue
