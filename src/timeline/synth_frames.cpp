// Making the synthesizer's frames in pieces, and telling silence.
#include "timeline/synth_frames.h"

#include <algorithm>

namespace scorevue::play {
namespace {

// -90 dBFS: a stretch whose swing stays below it is silence (a swing of
// one step of 16 bits is below; the chip's silence is a small offset, not
// zero).
constexpr float kSilence = 3.1622776e-5f;

}  // namespace

bool silentFrames(std::span<const float> stereo) {
  for (std::size_t side = 0; side < 2; ++side) {
    float low = stereo[side], high = stereo[side];
    for (std::size_t i = side; i < stereo.size(); i += 2) {
      low = std::min(low, stereo[i]);
      high = std::max(high, stereo[i]);
    }
    if ((high - low) / 2 >= kSilence) return false;
  }
  return true;
}

void SynthFrames::renderTo(std::uint64_t sample) {
  while (made_ < sample && !stage_.failed())
    push(static_cast<std::size_t>(std::min<std::uint64_t>(sample - made_, kPiece)));
}

bool SynthFrames::push(std::size_t count) {
  const std::span<const float> piece = make(count);
  stage_.push(piece);
  return silentFrames(piece);
}

bool SynthFrames::push(std::size_t count, HeldFade& end) {
  const std::span<const float> piece = make(count);
  end.push(piece);
  return silentFrames(piece);
}

std::span<const float> SynthFrames::make(std::size_t count) {
  make_(frames_.data(), count);
  made_ += count;
  return {frames_.data(), 2 * count};
}

}  // namespace scorevue::play
