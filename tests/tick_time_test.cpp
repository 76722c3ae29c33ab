// Tick counts of any size as milliseconds and "m:ss.mmm".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/output_buffer.h"
#include "text/tick_time.h"

namespace scorevue {
namespace {

constexpr std::uint64_t kMost = ~std::uint64_t{0};

TEST(TickTime, Values) {
  const struct {
    std::uint64_t ticks;
    std::uint64_t rate;
    std::uint64_t milliseconds;
    std::string_view text;
  } cases[] = {
      {0, 140, 0, "0:00.000"},
      {1, 140, 7, "0:00.007"},  // rounded down
      {139, 140, 992, "0:00.992"},
      {140, 140, 1000, "0:01.000"},
      {59 * 140 + 139, 140, 59992, "0:59.992"},
      {60 * 140, 140, 60000, "1:00.000"},
      {600 * 140, 140, 600000, "10:00.000"},
      {1000, 3, 333333, "5:33.333"},
      {65535, 65535, 1000, "0:01.000"},
      {1, 65535, 0, "0:00.000"},
      {std::uint64_t{1} << 32, 1, 4294967296000, "71582788:16.000"},  // past 32 bits: no wrap
      // ticks x 1000 would overflow; the two steps do not.
      {kMost, 1000, kMost, "307445734561825:51.615"},
      // More milliseconds than 64 bits hold: they wrap, as the product does.
      {kMost, 1, kMost - 999, "307445734561825:50.616"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tickMilliseconds(c.ticks, c.rate), c.milliseconds) << c.ticks << " at " << c.rate;
    std::string text;
    appendTickTime(text, c.ticks, c.rate);
    EXPECT_EQ(text, c.text) << c.ticks << " at " << c.rate;
    std::string captured;
    {
      OutputBuffer out(captured);
      appendTickTime(out, c.ticks, c.rate);
    }
    EXPECT_EQ(captured, c.text) << c.ticks << " at " << c.rate;
  }
}

TEST(TickTime, LongestText) {
  char text[kMaxTimeText];
  char* end = writeMillisecondsTime(text, kMost);
  EXPECT_EQ(std::string(&text[0], end), "307445734561825:51.615");
  EXPECT_LE(static_cast<std::size_t>(end - text), kMaxTimeText);
}

}  // namespace
}  // namespace scorevue
