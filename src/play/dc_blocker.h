// What a sound card's output stage does to a chip's offset from zero: a
// first-order high-pass at a corner of a few hertz, on each side. The OPL's
// waveforms 1 to 3 never go below zero, so its raw output sits off zero.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "sound_choices/dc_corner.h"

namespace scorevue::play {

class DcBlocker {
 public:
  // Made by the bilinear transform: unity gain at half the rate, -3 dB at
  // the corner.
  DcBlocker(double rate, double cornerHz = kDcCornerHz) {
    const double warped = std::tan(std::numbers::pi * cornerHz / rate);
    pole_ = (1 - warped) / (1 + warped);
    gain_ = (1 + pole_) / 2;
  }

  // Filters interleaved stereo frames in place.
  void filter(float* stereo, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i)
      for (std::size_t side = 0; side < 2; ++side) {
        const double in = stereo[2 * i + side];
        double out = gain_ * (in - lastIn_[side]) + pole_ * lastOut_[side];
        // A decay in silence stops short of the slow denormal numbers.
        if (std::fabs(out) < kNothing) out = 0;
        lastIn_[side] = in;
        lastOut_[side] = out;
        stereo[2 * i + side] = static_cast<float>(out);
      }
  }

 private:
  static constexpr double kNothing = 1e-30;

  double pole_ = 0;
  double gain_ = 1;
  std::array<double, 2> lastIn_{};
  std::array<double, 2> lastOut_{};
};

}  // namespace scorevue::play
