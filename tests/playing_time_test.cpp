// The playing-time text, including its 32-bit wrap.
#include <gtest/gtest.h>

#include "listing/playing_time.h"

namespace scorevue {
namespace {

TEST(FormatPlayingTime, Values) {
  const struct {
    std::int32_t ticks;
    std::int16_t rate;
    std::string_view text;
  } cases[] = {
      {0, 140, "0:00.000"},
      {1, 140, "0:00.007"},
      {70, 140, "0:00.500"},
      {140, 140, "0:01.000"},
      {60 * 140, 140, "1:00.000"},
      {64 * 140 + 40, 140, "1:04.285"},
      {1000, 3, "5:33.333"},
      {4294968, 140, "0:00.005"},     // 4294968000 wraps to 704; 704 / 140 = 5
      {-1, 140, "511:18.330"},        // -1000 is 4294966296 unsigned; / 140 = 30678330 ms
      {-1, 1, "0:-1.000"},            // 4294966296 taken as signed is -1000 ms
      {4294967, 1, "0:00.-296"},      // 4294967000 taken as signed is -296 ms
      {2147483, 1, "-29745:23.000"},  // 35791 minutes print as a 16-bit number
      {32767, 32767, "0:01.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatPlayingTime(c.ticks, c.rate).view(), c.text) << c.ticks << " at " << c.rate;
}

}  // namespace
}  // namespace scorevue
