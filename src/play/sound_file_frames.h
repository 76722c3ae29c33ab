// Rendered frames into a sound file.
#pragma once

#include <span>

#include "audio/sound_file.h"
#include "timeline/frame_sink.h"

namespace scorevue::play {

// Passes each span of samples straight to the writer, keeping none, and returns the writer's own
// success or failure.
class SoundFileFrames final : public FrameSink {
 public:
  explicit SoundFileFrames(audio::SoundFileWriter& writer) : writer_(writer) {}
  bool write(std::span<const float> stereo) override { return writer_.write(stereo); }

 private:
  // Held by reference, so the writer must outlive this sink.
  audio::SoundFileWriter& writer_;
};

}  // namespace scorevue::play
