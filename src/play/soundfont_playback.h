// The SoundFont synthesizer: the score's events as the MIDI messages the
// converter makes of them, played by the synthesizer at the output rate.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/soundfont_synth.h"
#include "midi/event_converter.h"
#include "timeline/playback_synth.h"

namespace scorevue::play {

// The converter's messages, to the synthesizer at once: the renderer has
// made the frames up to each event before it hands the event on. Muted,
// notes neither start nor stop.
class SynthMessages {
 public:
  explicit SynthMessages(audio::SoundFontSynth& synth) : synth_(synth) {}
  void wait(std::uint64_t /*ticks*/) {}
  void message(std::uint8_t status, std::uint8_t first) { message(status, first, 0); }
  void message(std::uint8_t status, std::uint8_t first, std::uint8_t second);
  void mute(bool muted) { muted_ = muted; }

 private:
  audio::SoundFontSynth& synth_;
  bool muted_ = false;
};

// The rate the synthesizer runs at: a whole number of its blocks a tick,
// so that every event falls on a block's start, as near the output rate as
// it takes; where no such rate fits (over 1500 ticks a second) the output
// rate as near as the synthesizer takes it, and events land up to a block
// late.
std::uint32_t soundfontRate(std::uint32_t ticksPerSecond, std::uint32_t outputRate);

class SoundFontPlayback final : public PlaybackSynth {
 public:
  SoundFontPlayback(std::unique_ptr<audio::SoundFontSynth> synth, std::uint32_t rate);

  double rate() const override { return rate_; }
  void event(const ScoreEvent& e) override { converter_->event(e); }
  void quietEvent(const ScoreEvent& e) override;
  void loop() override;
  void stop() override;
  void render(float* stereo, std::size_t frames) override { synth_->render(stereo, frames); }

 private:
  std::unique_ptr<audio::SoundFontSynth> synth_;
  std::uint32_t rate_;
  SynthMessages messages_;
  std::unique_ptr<midi::EventConverter<SynthMessages>> converter_;
};

}  // namespace scorevue::play
