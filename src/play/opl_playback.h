// The FM synthesizer: the music driver's rules driving one emulated chip,
// or several side by side, at the chip's own rate, and the chips' outputs
// made the sound of a card.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "chips/chip_cores.h"
#include "opl/dmx_driver.h"
#include "opl/genmidi_bank.h"
#include "opl/opl_chip.h"
#include "opl/register_sink.h"
#include "play/dc_blocker.h"
#include "timeline/playback_synth.h"
#include "timeline/render_options.h"

namespace scorevue::play {

// What becomes of the chips' outputs: which core makes them, whether they
// are written as they come, and the sides of an OPL3.
struct ChipOptions {
  chips::ChipCore core = chips::ChipCore::Nuked;
  bool raw = false;
  bool swappedStereo = false;
};
ChipOptions chipOptions(const RenderOptions& options);

class OplPlayback final : public PlaybackSynth {
 public:
  // A core that is an OPL2 only plays the driver's OPL2 mode, and a core
  // that is one at a time plays on one chip, whatever `options` ask: the
  // caller refuses those first.
  OplPlayback(const opl::GenmidiBank& bank, const opl::DriverOptions& options, const ChipOptions& chip = {});

  double rate() const override { return rate_; }
  void event(const ScoreEvent& e) override { driver_.event(e); }
  void quietEvent(const ScoreEvent& e) override;
  void loop() override { driver_.resetChannels(); }
  void stop() override { driver_.releaseAll(); }
  bool silent() const override;
  // The chips' outputs added together, each output to its side, and the
  // offset taken away unless raw.
  void render(float* stereo, std::size_t frames) override;

 private:
  // Each write to the chip it names.
  class Chips final : public opl::RegisterSink {
   public:
    Chips(chips::ChipCore core, int count);
    void write(int chip, std::uint16_t reg, std::uint8_t value) override;
    std::vector<std::unique_ptr<opl::OplChip>> chips;
  };

  opl::OplMode mode_;
  Chips chips_;
  opl::DmxDriver driver_;
  double rate_;
  bool swapped_;
  bool raw_;
  DcBlocker dcBlocker_;
  std::vector<std::int16_t> samples_;
};

}  // namespace scorevue::play
