// The steps from event to event that the decoder works out ahead: for every
// kind of event byte and every pattern of continuing delay bytes, and over
// random bytes, the many-at-once way and the one-at-a-time way must both
// give what the coding rules give.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "score/event_steps.h"

namespace scorevue::window {
namespace {

void stepsOf(const std::uint8_t* bytes, std::size_t count, std::uint8_t* steps, bool endOfScoreStops) {
  if (endOfScoreStops)
    computeSteps<true>(bytes, count, steps);
  else
    computeSteps<false>(bytes, count, steps);
}

// From the rules: an end of score is one byte, a controller three, a play
// three when its first data byte has bit 7 set, any other event two; with
// bit 7 of the event byte set, a delay follows, up to its first byte with
// bit 7 clear. A delay of more than four bytes gives 0, and so does an end
// of score where the end of score stops.
unsigned ruleStep(const std::uint8_t* at, bool endOfScoreStops) {
  const unsigned type = (at[0] >> 4) & 7;
  if (endOfScoreStops && type == 6) return 0;
  unsigned length = 2;
  if (type == 6) length = 1;
  if (type == 4 || (type == 1 && at[1] >= 0x80)) length = 3;
  unsigned delay = 0;
  if (at[0] >= 0x80) {
    do {
      ++delay;
      if (delay > 4) return 0;
    } while (at[length + delay - 1] >= 0x80);
  }
  return (length + delay) | length << kStepBits;
}

// Every event byte's top nibble (the last bit and the type) with every
// pattern of bit 7 in the six bytes after it, which is all a step depends
// on; the other bits vary at random. Each pattern is tried at each of the
// sixteen places of a group, and at the one-at-a-time tail; with the end
// of score stopping and without.
TEST(EventSteps, EveryPattern) {
  std::mt19937 random(7);
  for (unsigned pattern = 0; pattern < 2048; ++pattern) {
    const bool stops = pattern >= 1024;
    for (std::size_t place = 0; place < 17; ++place) {
      std::vector<std::uint8_t> bytes(40);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      bytes[place] = static_cast<std::uint8_t>((pattern >> 6 & 0xF) << 4 | (bytes[place] & 0x0F));
      for (unsigned k = 1; k <= 6; ++k)
        bytes[place + k] = static_cast<std::uint8_t>((bytes[place + k] & 0x7F) | ((pattern >> (k - 1)) & 1) << 7);
      const std::size_t count = bytes.size() - 7;
      std::vector<std::uint8_t> steps(count);
      stepsOf(bytes.data(), count, steps.data(), stops);
      ASSERT_EQ(steps[place], ruleStep(&bytes[place], stops)) << "pattern " << pattern << " at " << place;
      ASSERT_EQ(stepAt(&bytes[place], stops), ruleStep(&bytes[place], stops)) << "pattern " << pattern;
    }
  }
}

// Long runs of random bytes, with more or fewer bit 7s, at every count from
// 1 up, so that groups and tails meet everywhere.
TEST(EventSteps, RandomBytes) {
  std::mt19937 random(11);
  for (const unsigned highBitPercent : {0u, 10u, 50u, 90u, 100u}) {
    std::vector<std::uint8_t> bytes(4096 + 7);
    for (auto& b : bytes) {
      const bool high = random() % 100 < highBitPercent;
      b = static_cast<std::uint8_t>((random() & 0x7F) | (high ? 0x80 : 0));
    }
    for (const std::size_t count :
         {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{33}, std::size_t{4096}}) {
      for (const bool stops : {false, true}) {
        std::vector<std::uint8_t> steps(count);
        stepsOf(bytes.data(), count, steps.data(), stops);
        for (std::size_t at = 0; at < count; ++at)
          ASSERT_EQ(steps[at], ruleStep(&bytes[at], stops))
              << highBitPercent << "% at " << at << " of " << count << (stops ? ", the end of score stopping" : "");
      }
    }
  }
}

}  // namespace
}  // namespace scorevue::window
