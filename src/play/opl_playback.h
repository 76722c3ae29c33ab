// The FM synthesizer: the music driver's rules driving one emulated chip,
// or several side by side, at the chip's own rate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/nuked_chip.h"
#include "opl/dmx_driver.h"
#include "opl/genmidi_bank.h"
#include "opl/register_sink.h"
#include "play/playback_synth.h"
#include "play/render_options.h"

namespace scorevue::play {

// The driver's options a render asks for: OPL2 or OPL3, the driver
// version, the music volume, the chips.
opl::DriverOptions driverOptions(const RenderOptions& options);

class OplPlayback final : public PlaybackSynth {
 public:
  OplPlayback(const opl::GenmidiBank& bank, const opl::DriverOptions& options);

  double rate() const override { return audio::kChipRate; }
  void event(const ScoreEvent& e) override { driver_.event(e); }
  void quietEvent(const ScoreEvent& e) override;
  void loop() override { driver_.resetChannels(); }
  void stop() override { driver_.releaseAll(); }
  bool silent() const override;
  // The chips' outputs added together.
  void render(float* stereo, std::size_t frames) override;

 private:
  // Each write to the chip it names.
  class Chips final : public opl::RegisterSink {
   public:
    explicit Chips(int count);
    void write(int chip, std::uint16_t reg, std::uint8_t value) override;
    std::vector<std::unique_ptr<audio::NukedChip>> chips;
  };

  opl::OplMode mode_;
  Chips chips_;
  opl::DmxDriver driver_;
  std::vector<std::int16_t> samples_;
};

}  // namespace scorevue::play
