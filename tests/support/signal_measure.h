// Measuring rendered sound in the audio tests: the pitch of a steady tone,
// where a sound starts and ends, and how loud a stretch of it is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace scorevue::testing {

// One channel of interleaved frames.
inline std::vector<float> channelOf(std::span<const float> interleaved, std::size_t channels, std::size_t channel) {
  std::vector<float> mono;
  mono.reserve(interleaved.size() / channels);
  for (std::size_t i = channel; i < interleaved.size(); i += channels) mono.push_back(interleaved[i]);
  return mono;
}

inline float peakOf(std::span<const float> mono) {
  float peak = 0;
  for (const float x : mono) peak = std::max(peak, std::fabs(x));
  return peak;
}

// The frequency of a steady tone, from its rising zero crossings, each
// placed between two frames by linear interpolation: the periods counted
// over the time from the first crossing to the last. A crossing counts
// only after the signal has gone below a tenth of the peak, so noise at a
// crossing cannot count twice. Over 0.2 s of a tone this is good to far
// better than 0.01 %. 0 when there are fewer than two crossings.
inline double fundamentalHz(std::span<const float> mono, double rate) {
  if (mono.size() < 2) return 0;
  double mean = 0;
  for (const float x : mono) mean += x;
  mean /= static_cast<double>(mono.size());
  const double low = -0.1 * peakOf(mono);
  std::optional<double> first;
  double last = 0;
  std::size_t crossings = 0;
  bool armed = false;
  for (std::size_t i = 1; i < mono.size(); ++i) {
    const double before = mono[i - 1] - mean;
    const double now = mono[i] - mean;
    if (before < low) armed = true;
    if (armed && before < 0 && now >= 0) {
      const double at = static_cast<double>(i - 1) + -before / (now - before);
      if (!first) first = at;
      last = at;
      ++crossings;
      armed = false;
    }
  }
  if (crossings < 2) return 0;
  return static_cast<double>(crossings - 1) * rate / (last - *first);
}

// The first frame whose magnitude reaches `relative` times the peak: where
// a sound starts. None in silence.
inline std::optional<std::size_t> onsetFrame(std::span<const float> mono, double relative = 0.1) {
  const double threshold = relative * peakOf(mono);
  if (threshold <= 0) return std::nullopt;
  for (std::size_t i = 0; i < mono.size(); ++i)
    if (std::fabs(mono[i]) >= threshold) return i;
  return std::nullopt;
}

// The last such frame: where a sound has died away.
inline std::optional<std::size_t> releaseFrame(std::span<const float> mono, double relative = 0.1) {
  const double threshold = relative * peakOf(mono);
  if (threshold <= 0) return std::nullopt;
  for (std::size_t i = mono.size(); i-- > 0;)
    if (std::fabs(mono[i]) >= threshold) return i;
  return std::nullopt;
}

// The root mean square of one channel over frames [first, last).
inline double rms(std::span<const float> interleaved, std::size_t channels, std::size_t channel, std::size_t first,
                  std::size_t last) {
  if (last <= first) return 0;
  double sum = 0;
  for (std::size_t frame = first; frame < last; ++frame) {
    const double x = interleaved[frame * channels + channel];
    sum += x * x;
  }
  return std::sqrt(sum / static_cast<double>(last - first));
}

}  // namespace scorevue::testing
