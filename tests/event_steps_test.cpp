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

// From the rules: an end of score is one byte, a controller three, a play
// three when its first data byte has bit 7 set, any other event two; with
// bit 7 of the event byte set, a delay follows, up to its first byte with
// bit 7 clear. A delay of more than four bytes gives 0.
unsigned ruleStep(const std::uint8_t* at) {
  const unsigned type = (at[0] >> 4) & 7;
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
// sixteen places of a group, and at the one-at-a-time tail.
TEST(EventSteps, EveryPattern) {
  std::mt19937 random(7);
  for (unsigned pattern = 0; pattern < 1024; ++pattern) {
    for (std::size_t place = 0; place < 17; ++place) {
      std::vector<std::uint8_t> bytes(40);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      bytes[place] = static_cast<std::uint8_t>((pattern >> 6) << 4 | (bytes[place] & 0x0F));
      for (unsigned k = 1; k <= 6; ++k)
        bytes[place + k] = static_cast<std::uint8_t>((bytes[place + k] & 0x7F) | ((pattern >> (k - 1)) & 1) << 7);
      const std::size_t count = bytes.size() - 7;
      std::vector<std::uint8_t> steps(count);
      computeSteps(bytes.data(), count, steps.data());
      ASSERT_EQ(steps[place], ruleStep(&bytes[place])) << "pattern " << pattern << " at " << place;
      ASSERT_EQ(stepAt(&bytes[place]), ruleStep(&bytes[place])) << "pattern " << pattern;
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
      std::vector<std::uint8_t> steps(count);
      computeSteps(bytes.data(), count, steps.data());
      for (std::size_t at = 0; at < count; ++at)
        ASSERT_EQ(steps[at], ruleStep(&bytes[at])) << highBitPercent << "% at " << at << " of " << count;
    }
  }
}

}  // namespace
}  // namespace scorevue::window
