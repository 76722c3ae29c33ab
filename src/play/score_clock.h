// Score time to sample numbers: a tick's sample is rounded from the exact
// total of ticks, never summed from rounded steps, so nothing drifts.
#pragma once

#include <cstdint>

namespace scorevue::play {

class ScoreClock {
 public:
  // Times are counted in units of 1 / (1000 x ticksPerSecond) seconds, in
  // which both ticks and milliseconds are whole.
  __extension__ using Wide = unsigned __int128;

  ScoreClock(std::uint32_t ticksPerSecond, std::uint64_t fromMilliseconds)
      : ticksPerSecond_(ticksPerSecond), from_(ofMilliseconds(fromMilliseconds)) {}

  Wide ofTick(std::uint64_t tick) const { return Wide{tick} * 1000; }
  Wide ofMilliseconds(std::uint64_t milliseconds) const { return Wide{milliseconds} * ticksPerSecond_; }
  Wide from() const { return from_; }

  // The sample, at `rate` per second, of a time at or after the start.
  std::uint64_t sample(Wide time, std::uint32_t rate) const {
    const Wide since = time > from_ ? time - from_ : 0;
    const Wide unit = Wide{1000} * ticksPerSecond_;
    return static_cast<std::uint64_t>((since * rate * 2 + unit) / (unit * 2));
  }

 private:
  std::uint32_t ticksPerSecond_;
  Wide from_;
};

}  // namespace scorevue::play
