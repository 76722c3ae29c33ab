// Score time to sample numbers: a tick's sample is rounded from the exact
// total of ticks, never summed from rounded steps, so nothing drifts.
// The synthesizer starts at the tick at or before --from (its events then
// lie on whole ticks from its first frame), and the output at --from
// itself: the frames between are dropped.
#pragma once

#include <cstdint>

namespace scorevue::play {

class ScoreClock {
 public:
  // Times are counted in units of 1 / (1000 x ticksPerSecond) seconds, in
  // which both ticks and milliseconds are whole.
  __extension__ using Wide = unsigned __int128;

  ScoreClock(std::uint32_t ticksPerSecond, std::uint64_t fromMilliseconds)
      : ticksPerSecond_(ticksPerSecond),
        from_(ofMilliseconds(fromMilliseconds)),
        origin_(from_ / kUnitsPerTick * kUnitsPerTick) {}

  Wide ofTick(std::uint64_t tick) const { return Wide{tick} * kUnitsPerTick; }
  Wide ofMilliseconds(std::uint64_t milliseconds) const { return Wide{milliseconds} * ticksPerSecond_; }
  Wide from() const { return from_; }

  // The synthesizer's frame, at `rate` per second, of a time at or after
  // its start.
  std::uint64_t synthFrame(Wide time, std::uint32_t rate) const { return framesBetween(origin_, time, rate); }
  // The output's frame of a time at or after --from.
  std::uint64_t outputFrame(Wide time, std::uint32_t rate) const { return framesBetween(from_, time, rate); }
  // The output frames that lie before --from in what the synthesizer makes.
  std::uint64_t framesBeforeFrom(std::uint32_t rate) const { return framesBetween(origin_, from_, rate); }

 private:
  static constexpr Wide kUnitsPerTick = 1000;

  std::uint64_t framesBetween(Wide start, Wide time, std::uint32_t rate) const {
    const Wide since = time > start ? time - start : 0;
    const Wide unit = Wide{1000} * ticksPerSecond_;
    return static_cast<std::uint64_t>((since * rate * 2 + unit) / (unit * 2));
  }

  std::uint32_t ticksPerSecond_;
  Wide from_;
  Wide origin_;
};

}  // namespace scorevue::play
