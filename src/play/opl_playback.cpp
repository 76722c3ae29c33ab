// Driving the emulated chips, and their samples as frames.
#include "play/opl_playback.h"

#include <algorithm>

#include "timeline/quiet_event.h"
#include "timeline/render_options.h"

namespace scorevue::play {
namespace {

// What the core can play of what the driver is asked for.
opl::DriverOptions playable(opl::DriverOptions options, chips::ChipCore core) {
  const chips::CoreRow& row = chips::coreRow(core);
  if (!row.opl3) options.mode = opl::OplMode::Opl2;
  options.chips = row.oneAtATime ? 1 : std::clamp(options.chips, 1, opl::kMaxChips);
  return options;
}

}  // namespace

ChipOptions chipOptions(const RenderOptions& options) { return {options.emulator, options.raw, options.swappedStereo}; }

OplPlayback::Chips::Chips(chips::ChipCore core, int count) {
  for (int i = 0; i < count; ++i) chips.push_back(chips::makeChip(core));
}

void OplPlayback::Chips::write(int chip, std::uint16_t reg, std::uint8_t value) {
  if (chip >= 0 && static_cast<std::size_t>(chip) < chips.size())
    chips[static_cast<std::size_t>(chip)]->write(reg, value);
}

OplPlayback::OplPlayback(const opl::GenmidiBank& bank, const opl::DriverOptions& options, const ChipOptions& chip)
    : mode_(playable(options, chip.core).mode),
      chips_(chip.core, playable(options, chip.core).chips),
      driver_(bank, playable(options, chip.core), chips_),
      rate_(chips_.chips.front()->rate()),
      swapped_(chip.swappedStereo),
      raw_(chip.raw),
      dcBlocker_(rate_) {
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
  // With nine voices a chip is mono: both outputs carry every voice (on
  // Nuked the second one sample behind), so the first is taken for both
  // sides. On an OPL3 the game's driver sent the left to output B and the
  // right to A: put right unless the game's sides are asked for.
  const bool mono = mode_ == opl::OplMode::Opl2;
  const std::size_t left = mono || swapped_ ? 0 : 1;
  const std::size_t right = mono ? 0 : swapped_ ? 1 : 0;
  for (const auto& chip : chips_.chips) {
    chip->generate(samples_.data(), frames);
    for (std::size_t i = 0; i < frames; ++i) {
      stereo[2 * i] += static_cast<float>(samples_[2 * i + left]) * kScale;
      stereo[2 * i + 1] += static_cast<float>(samples_[2 * i + right]) * kScale;
    }
  }
  if (!raw_) dcBlocker_.filter(stereo, frames);
}

}  // namespace scorevue::play
