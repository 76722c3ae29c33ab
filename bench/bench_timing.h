// What the player's benchmarks time with: a steady clock, the seconds
// since a moment of it, and a frame sink that drops what it is given.
#pragma once

#include <chrono>
#include <span>

#include "timeline/frame_sink.h"

namespace scorevue::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// The frames, dropped.
class DroppedFrames final : public play::FrameSink {
 public:
  bool write(std::span<const float> /*stereo*/) override { return true; }
};

}  // namespace scorevue::bench
