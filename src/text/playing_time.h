// Ticks as minutes, seconds and milliseconds at a tick rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scorevue {

// Whether times are shown, and at how many ticks per second (always > 0).
struct TimeDisplay {
  bool on = false;
  std::int16_t ticksPerSecond = 140;
};

// Unsigned division by a tick rate (taken as 1-65535), done as a multiply:
// the rate's 64-bit reciprocal, rounded up, gives the exact quotient of
// every 32-bit number.
class TickRate {
 public:
  explicit constexpr TickRate(std::int16_t ticksPerSecond)
      : divisor_(static_cast<std::uint16_t>(ticksPerSecond)),
        reciprocal_(divisor_ > 1 ? ~std::uint64_t{0} / divisor_ + 1 : 0) {}

  constexpr std::uint32_t divide(std::uint32_t n) const {
    if (divisor_ <= 1) return n;
    // The high 64 bits of reciprocal x n, from two 32 x 32-bit products.
    const std::uint64_t low = (reciprocal_ & 0xFFFFFFFFu) * n;
    const std::uint64_t high = (reciprocal_ >> 32) * n;
    return static_cast<std::uint32_t>((high + (low >> 32)) >> 32);
  }

 private:
  std::uint32_t divisor_;
  std::uint64_t reciprocal_;
};

// Holds the "m:ss.mmm" text in place, so no allocation is made per line. At
// most 15 bytes are used; all kPaddedSize may be read, so it is copied whole.
class PlayingTimeText {
 public:
  static constexpr std::size_t kPaddedSize = 16;
  std::string_view view() const { return {text_, length_}; }
  operator std::string_view() const { return view(); }
  const char* paddedData() const { return text_; }
  std::size_t size() const { return length_; }

 private:
  friend PlayingTimeText formatPlayingTime(std::int32_t ticks, TickRate rate);
  char text_[kPaddedSize] = {};
  std::uint8_t length_ = 0;
};

// ticks x 1000 wraps at 32 bits and is divided, unsigned, by the tick rate;
// the milliseconds are then split with signed division.
PlayingTimeText formatPlayingTime(std::int32_t ticks, TickRate rate);
inline PlayingTimeText formatPlayingTime(std::int32_t ticks, std::int16_t ticksPerSecond) {
  return formatPlayingTime(ticks, TickRate(ticksPerSecond));
}

}  // namespace scorevue
