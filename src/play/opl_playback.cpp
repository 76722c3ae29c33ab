// Driving the emulated chip, and its samples as frames.
#include "play/opl_playback.h"

#include "score/event_coding.h"

namespace scorevue::play {

OplPlayback::OplPlayback(const opl::GenmidiBank& bank, opl::OplMode mode) : mode_(mode), driver_(bank, mode, chip_) {
  driver_.setUpChip();
}

void OplPlayback::quietEvent(const ScoreEvent& e) {
  switch (e.type()) {
    case EventType::PlayNote:
      // No note sounds; the volume it brings is the channel's from now on.
      if (playHasVolume(e.first)) driver_.noteVolume(e.channel(), e.second);
      return;
    case EventType::ReleaseNote: return;
    default: driver_.event(e); return;
  }
}

void OplPlayback::render(float* stereo, std::size_t frames) {
  samples_.resize(2 * frames);
  chip_.generate(samples_.data(), frames);
  constexpr float kScale = 1.0f / 32768.0f;
  // With nine voices the chip is mono: both outputs carry every voice, the
  // second one sample behind, so the first is taken for both sides.
  const bool mono = mode_ == opl::OplMode::Opl2;
  for (std::size_t i = 0; i < frames; ++i) {
    const float left = static_cast<float>(samples_[2 * i]) * kScale;
    stereo[2 * i] = left;
    stereo[2 * i + 1] = mono ? left : static_cast<float>(samples_[2 * i + 1]) * kScale;
  }
}

}  // namespace scorevue::play
