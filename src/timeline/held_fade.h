// The end of a render: the last stretch of frames held back until the
// end is known, then faded out to nothing, so that a sound cut off ends
// without a click.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <vector>

#include "timeline/output_stage.h"

namespace scorevue::play {

class HeldFade {
 public:
  // Holds back the last `frames` frames (stereo) on their way to `stage`.
  HeldFade(std::size_t frames, OutputStage& stage) : length_(frames), stage_(stage) {}

  // Frames in order; what lies more than the held stretch before the
  // newest goes on to the stage.
  void push(std::span<const float> stereo) {
    heldFrames_.insert(heldFrames_.end(), stereo.begin(), stereo.end());
    if (heldFrames_.size() > 2 * length_) {
      const std::size_t out = heldFrames_.size() - 2 * length_;
      passed_.assign(heldFrames_.begin(), heldFrames_.begin() + static_cast<std::ptrdiff_t>(out));
      heldFrames_.erase(heldFrames_.begin(), heldFrames_.begin() + static_cast<std::ptrdiff_t>(out));
      stage_.push(passed_);
    }
  }
  // The frames held back, faded in a straight line from full level on the
  // first to nothing on the last, go on to the stage.
  void finish() {
    const std::size_t frames = heldFrames_.size() / 2;
    passed_.assign(heldFrames_.begin(), heldFrames_.end());
    for (std::size_t i = 0; i < frames; ++i) {
      const float gain = frames > 1 ? static_cast<float>(frames - 1 - i) / static_cast<float>(frames - 1) : 0.0f;
      passed_[2 * i] *= gain;
      passed_[2 * i + 1] *= gain;
    }
    heldFrames_.clear();
    stage_.push(passed_);
  }

 private:
  std::size_t length_;
  OutputStage& stage_;
  std::deque<float> heldFrames_;
  std::vector<float> passed_;
};

}  // namespace scorevue::play
