// The FM synthesizer: the music driver's rules driving the emulated chip,
// at the chip's own rate.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/nuked_chip.h"
#include "opl/dmx_driver.h"
#include "opl/genmidi_bank.h"
#include "play/playback_synth.h"

namespace scorevue::play {

class OplPlayback final : public PlaybackSynth {
 public:
  OplPlayback(const opl::GenmidiBank& bank, opl::OplMode mode);

  double rate() const override { return audio::kChipRate; }
  void event(const ScoreEvent& e) override { driver_.event(e); }
  void quietEvent(const ScoreEvent& e) override;
  void loop() override { driver_.resetChannels(); }
  void stop() override { driver_.releaseAll(); }
  bool silent() const override { return chip_.silent(); }
  void render(float* stereo, std::size_t frames) override;

 private:
  opl::OplMode mode_;
  audio::NukedChip chip_;
  opl::DmxDriver driver_;
  std::vector<std::int16_t> samples_;
};

}  // namespace scorevue::play
