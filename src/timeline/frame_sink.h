// Where rendered frames go: a sound file, or a test's buffer.
#pragma once

#include <span>

namespace scorevue::play {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Stereo frames, interleaved, full scale 1.0. False when they could not
  // be written; the renderer then stops.
  virtual bool write(std::span<const float> stereo) = 0;
};

}  // namespace scorevue::play
