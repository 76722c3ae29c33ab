// The playing-time text, including its 32-bit wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "text/playing_time.h"

namespace scorevue {
namespace {

TEST(FormatPlayingTime, Values) {
  const struct {
    std::int32_t ticks;
    std::int16_t rate;
    std::string_view text;
  } cases[] = {
      {0, 140, "0:00.000"},          {1, 140, "0:00.007"},        {70, 140, "0:00.500"},
      {140, 140, "0:01.000"},        {60 * 140, 140, "1:00.000"}, {64 * 140 + 40, 140, "1:04.285"},
      {1000, 3, "5:33.333"},         {4294968, 140, "0:00.005"},  // 4294968000 wraps to 704; 704 / 140 = 5
      {-1, 140, "511:18.330"},                                    // -1000 is 4294966296 unsigned; / 140 = 30678330 ms
      {-1, 1, "0:-1.000"},                                        // 4294966296 taken as signed is -1000 ms
      {4294967, 1, "0:00.-296"},                                  // 4294967000 taken as signed is -296 ms
      {2147483, 1, "-29745:23.000"},                              // 35791 minutes print as a 16-bit number
      {32767, 32767, "0:01.000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatPlayingTime(c.ticks, c.rate).view(), c.text) << c.ticks << " at " << c.rate;
}

// The multiply that stands in for the division must give the same quotient
// for every rate and every 32-bit number; rates are the 16-bit values that a
// tick count can take, negative ones counting as 32768 and up.
TEST(TickRate, DividesLikeTheDivisionItReplaces) {
  std::vector<std::uint32_t> numbers = {0,    1,     2,     139,        140,        141,        999,
                                        1000, 65535, 65536, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  std::uint32_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    state = state * 1664525u + 1013904223u;
    numbers.push_back(state);
  }
  for (std::uint32_t rate = 1; rate <= 0xFFFF; ++rate) {
    const TickRate tickRate(static_cast<std::int16_t>(static_cast<std::uint16_t>(rate)));
    // Every multiple of the rate and its neighbours, where a rounding error shows.
    for (std::uint32_t q : {0u, 1u, 7u, 0xFFFFFFFFu / rate}) {
      const std::uint32_t m = q * rate;
      for (std::uint32_t n : {m, m - 1, m + 1}) ASSERT_EQ(tickRate.divide(n), n / rate) << n << " / " << rate;
    }
    if (rate < 300 || rate % 97 == 0 || rate > 0xFF00) {
      for (std::uint32_t n : numbers) ASSERT_EQ(tickRate.divide(n), n / rate) << n << " / " << rate;
    }
  }
}

}  // namespace
}  // namespace scorevue
