// libFuzzer target for scoreplay's FM rendering: the first input byte
// chooses the voices (bit 0: eighteen, panned), the loops (bit 1: two),
// the driver version (bits 2-3), a second chip (bit 4) and every channel
// as written (bit 5) and the emulator core (bits 6-7; the input's length
// picks the raw output and the game's sides); the rest is the score, played with the tests' bank
// of sine patches.
// Covers the render's timeline (the first pass, each loop's events at their
// samples, the cut of a long loop, the tails), every event through the
// music driver of each version into the chips' registers, every core, and the output
// stage (resampling to 8000 Hz, the writing thread). Every input must render
// without a crash or a hang, and every frame must be a number within range
// (the resampler's ringing may pass a chip's full scale a little, and two
// chips add up; the sound file clips it).
// Bounded: a loop is cut at 210 ticks (as many as 1.5 s hold at the usual
// 140 a second), played at 7000 ticks a second, so in 30 ms; the tails at
// 20 ms (two pieces). The emulated chip makes the first 128 frames and the
// tails; the frames between them are silence. The chip's samples are the
// cost, not what is fuzzed (the emulator is not instrumented, and its
// output is still checked at the start and through the tails): every event
// still writes its registers. The score is cut at 2 KiB (fuzz/run_all asks
// for no longer inputs): a thousand events and more, many times what it
// takes to use up every voice of two chips, and 20 s of fuzzing reached as
// much code as at 4 KiB, in more runs. The output stage has a writing
// thread of its own for one input length in eight, else works on the
// fuzzer's thread: a thread started for each rendering took a fifth of the
// time (its tests show both ways give the same frames).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "play/opl_playback.h"
#include "support/genmidi_writer.h"
#include "timeline/render_score.h"

namespace {

class CheckedFrames final : public scorevue::play::FrameSink {
 public:
  explicit CheckedFrames(int chips) : highest_(1.25f * static_cast<float>(chips)) {}
  bool write(std::span<const float> stereo) override {
    for (const float sample : stereo)
      if (!std::isfinite(sample) || std::fabs(sample) > highest_) std::abort();
    return true;
  }

 private:
  float highest_;
};

// The FM synthesizer, its chip asked for samples only in the first frames
// and once the music has stopped.
class FirstAndLastBlocks final : public scorevue::play::PlaybackSynth {
 public:
  static constexpr std::size_t kFirstFrames = 128;

  FirstAndLastBlocks(const scorevue::opl::GenmidiBank& bank, const scorevue::opl::DriverOptions& driver,
                     const scorevue::play::ChipOptions& chip)
      : synth_(bank, driver, chip) {}

  double rate() const override { return synth_.rate(); }
  void event(const scorevue::ScoreEvent& e) override { synth_.event(e); }
  void quietEvent(const scorevue::ScoreEvent& e) override { synth_.quietEvent(e); }
  void loop() override { synth_.loop(); }
  void stop() override {
    synth_.stop();
    stopped_ = true;
  }
  bool silent() const override { return synth_.silent(); }
  void render(float* stereo, std::size_t frames) override {
    const std::size_t first = made_ < kFirstFrames ? std::min(frames, kFirstFrames - made_) : 0;
    const std::size_t chip = stopped_ ? frames : first;
    if (chip > 0) synth_.render(stereo, chip);
    std::fill(stereo + 2 * chip, stereo + 2 * frames, 0.0f);
    made_ += frames;
  }

 private:
  scorevue::play::OplPlayback synth_;
  bool stopped_ = false;
  std::size_t made_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const scorevue::opl::GenmidiBank bank =
      *scorevue::opl::readGenmidiBank(scorevue::testing::makeTestGenmidi()).bank;
  constexpr std::size_t kLongestScore = 2048;
  if (size < 1) return 0;
  const std::size_t scoreSize = std::min(size - 1, kLongestScore);
  const auto score = std::make_shared<const std::vector<std::uint8_t>>(data + 1, data + 1 + scoreSize);
  const scorevue::play::ScoreOpener open = [score] {
    return std::make_unique<scorevue::ScoreFile>(score, 0, scorevue::kToTheEnd);
  };
  scorevue::play::RenderOptions options;
  options.sampleRate = 8000;
  options.loops = (data[0] & 2) != 0 ? 2 : 1;
  options.ticksPerSecond = 7000;
  options.longestMilliseconds = 30;  // 210 ticks
  options.longestTailMilliseconds = 20;
  options.outputThread = ((size >> 2) & 7) == 7;
  scorevue::opl::DriverOptions driver;
  driver.mode = (data[0] & 1) != 0 ? scorevue::opl::OplMode::Opl3 : scorevue::opl::OplMode::Opl2;
  // The versions' rules and a second chip take their turns too.
  driver.version = static_cast<scorevue::opl::DriverVersion>(((data[0] >> 2) & 3) % 3);
  driver.chips = (data[0] & 0x10) != 0 ? 2 : 1;
  options.headerChannels = (data[0] & 0x20) == 0;
  // Each emulator core; the input's length picks the raw output and the
  // game's sides.
  scorevue::play::ChipOptions chip;
  chip.core = scorevue::chips::chipCores()[(data[0] >> 6) & 3].core;
  chip.raw = (size & 1) != 0;
  chip.swappedStereo = (size & 2) != 0;
  FirstAndLastBlocks synth(bank, driver, chip);
  CheckedFrames frames(driver.chips);
  scorevue::play::renderScore(open, options, synth, frames);
  return 0;
}
