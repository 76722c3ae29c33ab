// The FM driver with no chip: its register writes go to a register log,
// each stamped with the time the renderer has reached, counted in the
// log's own unit from the start of the output. It makes no sound, so a
// log takes a small part of a sound file's time.
#pragma once

#include <cstdint>

#include "opl/dmx_driver.h"
#include "opl/genmidi_bank.h"
#include "opl/register_sink.h"
#include "reglog/register_log.h"
#include "timeline/playback_synth.h"

namespace scorevue::play {

class LogPlayback final : public PlaybackSynth {
 public:
  // `rate`: the log's time units a second. `framesBeforeFrom`: the frames
  // the renderer makes before --from, which the output drops (the writes
  // there are stamped 0). `looping`: the log holds one pass of the score,
  // repeated from just after the chip's set-up, and the music's stop
  // releases nothing (the game's loop plays on). `sidesPutRight`: on an
  // OPL3 the output bits of each voice are swapped back as they are logged,
  // so that the log sounds as the sound file does; the driver itself sends
  // the game's swapped sides, which `--swapped-stereo` logs as they are.
  LogPlayback(const opl::GenmidiBank& bank, const opl::DriverOptions& options, std::uint32_t rate,
              std::uint64_t framesBeforeFrom, reglog::RegisterLog& log, bool looping, bool sidesPutRight);

  double rate() const override { return rate_; }
  void event(const ScoreEvent& e) override { driver_.event(e); }
  void quietEvent(const ScoreEvent& e) override;
  void loop() override { driver_.resetChannels(); }
  void stop() override;
  bool silent() const override { return true; }
  void render(float* stereo, std::size_t frames) override;

  // Where the music stopped (the time of the last notes' release), or
  // where the renderer stopped when the music never did.
  std::uint64_t musicEnd() const { return stopped_ ? stoppedAt_ : now(); }
  bool stopped() const { return stopped_; }

 private:
  class Stamped final : public opl::RegisterSink {
   public:
    explicit Stamped(LogPlayback& owner) : owner_(owner) {}
    void write(int chip, std::uint16_t reg, std::uint8_t value) override {
      owner_.log_.write(owner_.now(), chip, reg, owner_.sidesPutRight_ ? sidesSwapped(reg, value) : value);
    }

   private:
    LogPlayback& owner_;
  };

  // A voice's output bits A and B exchanged, in a write to its feedback
  // register; any other write as it is.
  static std::uint8_t sidesSwapped(std::uint16_t reg, std::uint8_t value);
  std::uint64_t now() const { return made_ > before_ ? made_ - before_ : 0; }

  std::uint32_t rate_;
  std::uint64_t before_;
  reglog::RegisterLog& log_;
  bool looping_;
  bool sidesPutRight_;
  std::uint64_t made_ = 0;
  bool stopped_ = false;
  std::uint64_t stoppedAt_ = 0;
  Stamped stamped_;
  opl::DmxDriver driver_;
};

}  // namespace scorevue::play
