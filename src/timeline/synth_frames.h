// A synthesizer's frames on their way to the output stage: made in pieces
// that end where the next event is due, or held back at the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "timeline/held_fade.h"
#include "timeline/output_stage.h"

namespace scorevue::play {

class SynthFrames {
 public:
  // Makes the next `frames` stereo frames, interleaved, full scale 1.0.
  using Make = std::function<void(float*, std::size_t)>;

  SynthFrames(Make make, OutputStage& stage) : make_(std::move(make)), stage_(stage) {}

  // The frames up to `sample` (of the synthesizer's), made and passed on.
  void renderTo(std::uint64_t sample);
  // One more piece; whether it was silent.
  bool push(std::size_t count);
  // One more piece, held back at the end; whether it was silent.
  bool push(std::size_t count, HeldFade& end);
  std::uint64_t made() const { return made_; }

  static constexpr std::size_t kPiece = 1024;

 private:
  std::span<const float> make(std::size_t count);

  Make make_;
  OutputStage& stage_;
  std::array<float, 2 * kPiece> frames_{};
  std::uint64_t made_ = 0;
};

// Whether a stretch of stereo frames is silence: its swing on each side
// below -90 dBFS.
bool silentFrames(std::span<const float> stereo);

}  // namespace scorevue::play
