// The synthesizer's frames on their way out: resampled to the output rate
// where the synthesizer has its own, faded out at the end of the music,
// watched for silence, and handed to the sink in order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "play/frame_sink.h"

namespace scorevue::audio {
class Resampler;
}

namespace scorevue::play {

class OutputStage {
 public:
  OutputStage(double synthRate, std::uint32_t outputRate, FrameSink& sink);
  ~OutputStage();
  OutputStage(const OutputStage&) = delete;
  OutputStage& operator=(const OutputStage&) = delete;

  // Why the stage cannot work (the resampler would not start); empty when it can.
  const std::string& error() const { return error_; }

  // The first `frames` output frames are dropped (they lie before the start).
  void skip(std::uint64_t frames) { skip_ = frames; }
  // The output fades from full level at `start` to nothing at `end` (output
  // frames); nothing after `end` is written.
  void fadeOut(std::uint64_t start, std::uint64_t end);

  // Stereo frames at the synthesizer's rate. Returns whether the output
  // frames they gave were silent: no swing above -90 dBFS about their level.
  bool push(std::span<const float> frames);
  // The frames the resampler still holds, written out.
  void finish();

  // Output frames written so far.
  std::uint64_t written() const { return written_; }
  // Whether the fade's end has been reached: nothing more will be written.
  bool full() const { return fadeEnd_ && written_ >= *fadeEnd_; }
  // Whether the sink refused frames.
  bool failed() const { return failed_; }

 private:
  bool deliver(std::span<float> frames);

  FrameSink& sink_;
  std::unique_ptr<audio::Resampler> resampler_;
  std::vector<float> resampled_;
  std::vector<float> copy_;
  std::string error_;
  std::uint64_t written_ = 0;
  std::uint64_t skip_ = 0;
  std::optional<std::uint64_t> fadeStart_;
  std::optional<std::uint64_t> fadeEnd_;
  bool failed_ = false;
};

}  // namespace scorevue::play
