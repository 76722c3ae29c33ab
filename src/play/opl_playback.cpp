// Driving the emulated chips, and their samples as frames.
#include "play/opl_playback.h"

#include <algorithm>

#include "play/quiet_event.h"

namespace scorevue::play {

opl::DriverOptions driverOptions(const RenderOptions& options) {
  opl::DriverOptions driver;
  driver.mode = options.synth == SynthKind::Opl3 ? opl::OplMode::Opl3 : opl::OplMode::Opl2;
  driver.version = options.driverVersion;
  driver.musicVolume = options.musicVolume;
  driver.chips = options.chips;
  return driver;
}

OplPlayback::Chips::Chips(int count) {
  for (int i = 0; i < count; ++i) chips.push_back(std::make_unique<audio::NukedChip>());
}

void OplPlayback::Chips::write(int chip, std::uint16_t reg, std::uint8_t value) {
  if (chip >= 0 && static_cast<std::size_t>(chip) < chips.size())
    chips[static_cast<std::size_t>(chip)]->write(reg, value);
}

OplPlayback::OplPlayback(const opl::GenmidiBank& bank, const opl::DriverOptions& options)
    : mode_(options.mode), chips_(std::clamp(options.chips, 1, opl::kMaxChips)), driver_(bank, options, chips_) {
  driver_.setUpChip();
}

void OplPlayback::quietEvent(const ScoreEvent& e) { playQuietly(driver_, e); }

bool OplPlayback::silent() const {
  return std::all_of(chips_.chips.begin(), chips_.chips.end(), [](const auto& chip) { return chip->silent(); });
}

void OplPlayback::render(float* stereo, std::size_t frames) {
  samples_.resize(2 * frames);
  std::fill(stereo, stereo + 2 * frames, 0.0f);
  constexpr float kScale = 1.0f / 32768.0f;
  // With nine voices a chip is mono: both outputs carry every voice, the
  // second one sample behind, so the first is taken for both sides.
  const bool mono = mode_ == opl::OplMode::Opl2;
  for (const auto& chip : chips_.chips) {
    chip->generate(samples_.data(), frames);
    for (std::size_t i = 0; i < frames; ++i) {
      const float left = static_cast<float>(samples_[2 * i]) * kScale;
      stereo[2 * i] += left;
      stereo[2 * i + 1] += mono ? left : static_cast<float>(samples_[2 * i + 1]) * kScale;
    }
  }
}

}  // namespace scorevue::play
