// libFuzzer target for scoreplay's FM rendering: the first input byte
// chooses the voices (bit 0: eighteen, panned), the loops (bit 1: two),
// the driver version (bits 2-3), a second chip (bit 4), every channel as
// written (bit 5) and the emulator core (bits 6-7); the rest is the
// score, played with the tests' bank
// of sine patches. Every input must render without a crash or a hang, and
// every frame must be a number within range (the resampler's ringing may
// pass a chip's full scale a little, and two chips add up; the sound file
// clips it).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "play/opl_playback.h"
#include "play/render_score.h"
#include "support/genmidi_writer.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const scorevue::opl::GenmidiBank bank =
      *scorevue::opl::readGenmidiBank(scorevue::testing::makeTestGenmidi()).bank;
  if (size < 1) return 0;
  const auto score = std::make_shared<const std::vector<std::uint8_t>>(data + 1, data + size);
  const scorevue::play::ScoreOpener open = [score] {
    return std::make_unique<scorevue::ScoreFile>(score, 0, scorevue::kToTheEnd);
  };
  scorevue::play::RenderOptions options;
  options.sampleRate = 8000;
  options.loops = (data[0] & 2) != 0 ? 2 : 1;
  // Long enough for many events, short enough for many inputs a second.
  options.longestMilliseconds = 1500;
  options.longestTailMilliseconds = 200;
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
  scorevue::play::OplPlayback synth(bank, driver, chip);
  CheckedFrames frames(driver.chips);
  scorevue::play::renderScore(open, options, synth, frames);
  return 0;
}
