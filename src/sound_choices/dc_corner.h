// The corner of the high-pass that takes a chip's offset from zero away,
// as a sound card's output stage did: -3 dB here, -0.04 dB at 20 Hz.
#pragma once

namespace scorevue::play {

inline constexpr double kDcCornerHz = 2.0;

}  // namespace scorevue::play
