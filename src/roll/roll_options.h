// What a piano roll shows: which channels, which stretch of time, at what
// scale and tick rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace scorevue {

struct RollOptions {
  std::uint32_t ticksPerSecond = 140;  // 1 to 65535
  std::uint16_t channels = 0xFFFF;     // a bit for each channel drawn
  std::uint64_t fromMilliseconds = 0;
  std::optional<std::uint64_t> toMilliseconds;
  // Pixels per second. None: a three-minute score is about 2000 pixels
  // wide, and a short one is widened to about 600.
  std::optional<double> pixelsPerSecond;
  // A score of up to this many stretches (16 KiB each) is drawn in one, on
  // the caller's thread; tests draw long ones so to compare.
  std::size_t oneStretchUpTo = 4;
  // The time axis's step is long enough for at most this many steps along
  // the axis (a label each). The fuzzer asks for few: more are only more of
  // the same text.
  std::uint64_t mostAxisLabels = 5000;
};

}  // namespace scorevue
