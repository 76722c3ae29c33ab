// A frame sink that keeps every stereo frame a rendering writes to it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "timeline/frame_sink.h"

namespace scorevue::testing {

class KeptFrames final : public play::FrameSink {
 public:
  bool write(std::span<const float> stereo) override {
    samples.insert(samples.end(), stereo.begin(), stereo.end());
    return true;
  }
  std::uint64_t frames() const { return samples.size() / 2; }
  std::vector<float> samples;  // left, right, left, ...
};

}  // namespace scorevue::testing
