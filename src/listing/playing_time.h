// Ticks as minutes, seconds and milliseconds at a tick rate.
#pragma once

#include <cstdint>
#include <string_view>

namespace scorevue {

// Whether times are shown, and at how many ticks per second (always > 0).
struct TimeDisplay {
  bool on = false;
  std::int16_t ticksPerSecond = 140;
};

// Holds the "m:ss.mmm" text in place, so no allocation is made per line.
class PlayingTimeText {
 public:
  std::string_view view() const { return {text_, length_}; }
  operator std::string_view() const { return view(); }

 private:
  friend PlayingTimeText formatPlayingTime(std::int32_t ticks, std::int16_t ticksPerSecond);
  char text_[24] = {};
  std::uint8_t length_ = 0;
};

// ticks x 1000 wraps at 32 bits and is divided, unsigned, by the tick rate;
// the milliseconds are then split with signed division.
PlayingTimeText formatPlayingTime(std::int32_t ticks, std::int16_t ticksPerSecond);

}  // namespace scorevue
