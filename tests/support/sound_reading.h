// Sound files read back with libsndfile, for the player's tests.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <span>
#include <vector>

namespace scorevue::testing {

struct Sound {
  bool read = false;
  int rate = 0;
  int channels = 0;
  int format = 0;              // SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...
  std::vector<float> samples;  // interleaved
  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  // One channel's samples from `from` frames for `count` frames.
  std::vector<float> channel(int which, std::size_t from = 0, std::size_t count = SIZE_MAX) const {
    std::vector<float> out;
    for (std::size_t f = from; f < frames() && f - from < count; ++f)
      out.push_back(samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(which)]);
    return out;
  }
};

inline Sound readSound(const std::filesystem::path& path) {
  Sound sound;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return sound;
  sound.rate = info.samplerate;
  sound.channels = info.channels;
  sound.format = info.format;
  sound.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  const sf_count_t got = sf_readf_float(file, sound.samples.data(), info.frames);
  sf_close(file);
  sound.read = got == info.frames;
  return sound;
}

// The level of one frequency in the samples: the amplitude of a sine of
// that frequency that would give the same energy there (Goertzel, with a
// Hann window so that neighbouring tones do not leak in).
inline double toneLevel(std::span<const float> samples, double hz, double rate) {
  const double w = 2 * std::numbers::pi * hz / rate;
  const double coefficient = 2 * std::cos(w);
  double s1 = 0, s2 = 0, windowSum = 0;
  const auto n = static_cast<double>(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n);
    windowSum += window;
    const double s = samples[i] * window + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  return 2 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

inline double rms(std::span<const float> samples) {
  double sum = 0;
  for (const float s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace scorevue::testing
