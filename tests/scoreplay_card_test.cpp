// The sound of the card, measured on scoreplay's output: each emulator
// core's pitch, the same output whatever the jobs, the refusal of OPL3 on
// an OPL2 core; no offset from zero unless raw, and the filter's response;
// the end of a render (the tails to silence or 10 s, the last 50 ms
// faded); the game's swapped sides as the mirror of the default.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "chips/chip_cores.h"
#include "opl/genmidi_bank.h"
#include "play/dc_blocker.h"
#include "play/opl_playback.h"
#include "support/genmidi_writer.h"
#include "support/kept_frames.h"
#include "support/midi_sinks.h"
#include "support/player_runs.h"
#include "support/signal_measure.h"
#include "timeline/render_score.h"

namespace scorevue::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> coreNames() {
  std::vector<std::string> names;
  for (const chips::CoreRow& row : chips::chipCores()) names.emplace_back(row.name);
  return names;
}

double meanOf(const std::vector<float>& mono) {
  double sum = 0;
  for (const float x : mono) sum += x;
  return mono.empty() ? 0 : sum / static_cast<double>(mono.size());
}

std::vector<unsigned char> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Emulators : public ::testing::TestWithParam<std::string> {};

TEST_P(Emulators, EachCoreSoundsANoteAtItsRegistersPitch) {
  const Played played = play(heldNote(0, 60), {"--emulator=" + GetParam()});
  ASSERT_EQ(played.run.status, 0) << played.run.err;
  ASSERT_TRUE(played.sound.read);
  const std::vector<float> steady = played.sound.channel(0, 44100 / 5, 44100 * 6 / 5);
  EXPECT_GT(rms(steady), 0.05);
  // Ken Silverman's core keeps a note's phase as a float that loses
  // precision as the note is held: from 0.2 s to 1.2 s it sounds 0.14 %
  // flat (after 10 s, 2 % sharp).
  const double tolerance = GetParam() == "ken" ? 0.002 : 0.001;
  EXPECT_NEAR(fundamentalHz(steady, 44100), registerHz(689, 4), registerHz(689, 4) * tolerance);
}

// The cores that keep state in their library are safe on the jobs'
// threads: four scores at a time are the same, byte for byte, as one at a
// time.
TEST_P(Emulators, FourJobsWriteWhatOneJobWrites) {
  constexpr const char* kNames[] = {"s0", "s1", "s2", "s3"};
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  std::vector<std::string> scores;
  for (int i = 0; i < 4; ++i) {
    ScoreWriter writer;
    writer.play(0, 48 + 5 * i, 127).play(1, 55 + 3 * i, 100).wait(50).release(0, 48 + 5 * i).wait(20);
    scores.push_back(kNames[i] + std::string(".mus"));
    dir.write(scores.back(), writer.bytes());
  }
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.timeoutMilliseconds = 120000;
  for (const char* jobs : {"1", "4"}) {
    std::vector<std::string> arguments = {"-q", "--bank=bank.op2",      "--emulator=" + GetParam(), "-j", jobs,
                                          "-o", std::string("j") + jobs};
    arguments.insert(arguments.end(), scores.begin(), scores.end());
    const RunResult run = runBinary(kPlayer, arguments, setup);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  for (int i = 0; i < 4; ++i) {
    const std::string name = kNames[i] + std::string(".wav");
    const std::vector<unsigned char> one = fileBytes(dir.path() / "j1" / name);
    EXPECT_GT(one.size(), 44100u) << name;
    EXPECT_EQ(one, fileBytes(dir.path() / "j4" / name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cores, Emulators, ::testing::ValuesIn(coreNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

TEST(Emulators, AnOpl2OnlyCoreRefusesOpl3AndWritesNothing) {
  for (const chips::CoreRow& row : chips::chipCores()) {
    SCOPED_TRACE(row.name);
    const Played played = play(heldNote(0, 60), {"--synth=opl3", "--emulator=" + std::string(row.name)});
    if (row.opl3) {
      EXPECT_EQ(played.run.status, 0) << played.run.err;
      EXPECT_TRUE(played.sound.read);
      continue;
    }
    EXPECT_EQ(played.run.status, 3);
    EXPECT_EQ(played.run.err, "scoreplay: --emulator=" + std::string(row.name) +
                                  " emulates an OPL2 only: --synth=opl3 needs an OPL3 (nuked or dosbox)\n"
                                  "Try 'scoreplay --help' for more information.\n");
    EXPECT_FALSE(played.sound.read);
  }
}

// A core of which one chip exists at a time plays on one chip when more
// are asked for (the tool refuses that first): it neither waits for
// itself nor sounds otherwise.
TEST(Emulators, ACoreThatIsOneAtATimePlaysSeveralChipsAsOne) {
  const opl::GenmidiBank bank = *opl::readGenmidiBank(makeTestGenmidi()).bank;
  ScoreWriter writer;
  for (int c = 0; c < 10; ++c) writer.play(c, 50 + c, 100);
  const std::vector<std::uint8_t> score = writer.wait(35).bytes();
  std::vector<std::vector<float>> outputs;
  for (const int chips : {1, 3}) {
    play::RenderOptions options;
    options.emulator = chips::ChipCore::Ken;
    options.chips = chips;
    play::OplPlayback synth(bank, play::driverOptions(options), play::chipOptions(options));
    KeptFrames frames;
    ASSERT_TRUE(play::renderScore(openerOf(score), options, synth, frames).rendered);
    outputs.push_back(std::move(frames.samples));
  }
  EXPECT_GT(outputs[0].size(), 44100u / 4);
  EXPECT_EQ(outputs[0], outputs[1]);
}

// Waveform 1 is a half sine, never below zero: the chip's raw output sits
// well above it. A long render through the card's filter does not.
TEST(DcOffset, ALongRenderHasNoOffsetAndRawKeepsTheChips) {
  const BankChange halfSines = [](std::size_t, opl::Instrument& i) {
    for (auto& voice : i.voices) voice.carrier.waveform = 1;
  };
  ScoreWriter writer;
  for (int bar = 0; bar < 20; ++bar)
    writer.play(0, 48 + bar % 12, 120)
        .play(1, 60 + bar % 7, 100)
        .wait(140)
        .release(0, 48 + bar % 12)
        .release(1, 60 + bar % 7);
  const std::vector<std::uint8_t> score = writer.bytes();
  for (const char* synth : {"--synth=opl", "--synth=opl3"}) {
    SCOPED_TRACE(synth);
    const Played filtered = play(score, {synth}, halfSines);
    ASSERT_EQ(filtered.run.status, 0) << filtered.run.err;
    const Played raw = play(score, {synth, "--raw"}, halfSines);
    ASSERT_EQ(raw.run.status, 0) << raw.run.err;
    ASSERT_GT(filtered.sound.frames(), 20u * 44100);
    for (const int side : {0, 1}) {
      EXPECT_LT(std::fabs(meanOf(filtered.sound.channel(side))), 0.001) << side;
      EXPECT_GT(meanOf(raw.sound.channel(side)), 0.02) << side;
      // The sound itself is the same.
      EXPECT_NEAR(rms(filtered.sound.channel(side, 44100, 44100 * 18)),
                  std::sqrt(std::pow(rms(raw.sound.channel(side, 44100, 44100 * 18)), 2) -
                            std::pow(meanOf(raw.sound.channel(side, 44100, 44100 * 18)), 2)),
                  0.002)
          << side;
    }
  }
}

// The filter's response on steady sines at the chip's rate: a tenth of a
// decibel at most from 20 Hz up, -3 dB at the corner; a constant goes.
TEST(DcOffset, TheFilterChangesNothingAbove20HzByMoreThanATenthOfADecibel) {
  constexpr double kRate = 49716;
  struct Case {
    double hz;
    double lowestDb, highestDb;
  };
  for (const Case& c : {Case{20, -0.1, 0}, Case{100, -0.1, 0}, Case{1000, -0.1, 0.1}, Case{10000, -0.1, 0.1},
                        Case{play::kDcCornerHz, -3.11, -2.91}}) {
    SCOPED_TRACE(c.hz);
    play::DcBlocker filter(kRate);
    // Four seconds, the last two measured (the filter settles in a fraction
    // of one); a whole number of periods of every frequency.
    const auto frames = static_cast<std::size_t>(4 * kRate);
    std::vector<float> stereo(2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
      stereo[2 * i] = stereo[2 * i + 1] =
          static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * c.hz * static_cast<double>(i) / kRate));
    const std::vector<float> in = stereo;
    for (std::size_t at = 0; at < frames; at += 1000)
      filter.filter(stereo.data() + 2 * at, std::min<std::size_t>(1000, frames - at));
    const std::size_t half = frames / 2;
    for (const std::size_t side : {0u, 1u}) {
      const double gain = 20 * std::log10(rms(stereo, 2, side, half, frames) / rms(in, 2, side, half, frames));
      EXPECT_GE(gain, c.lowestDb) << side;
      EXPECT_LE(gain, c.highestDb) << side;
    }
  }
  play::DcBlocker filter(kRate);
  std::vector<float> offset(2 * 49716, 0.5f);
  filter.filter(offset.data(), 49716);
  EXPECT_LT(std::fabs(offset[offset.size() - 2]), 1e-4);
  EXPECT_LT(std::fabs(offset.back()), 1e-4);
}

// A note whose release never ends: its tail plays 10 s, and the last 50 ms
// fall to nothing in a straight line.
TEST(TheEnd, AToneThatNeverDiesIsCutAfterTenSecondsByAFiftyMillisecondFade) {
  const BankChange noRelease = [](std::size_t, opl::Instrument& i) { setReleaseRate(i, 0); };
  const Played played = play(heldNote(0, 60), {}, noRelease);
  ASSERT_EQ(played.run.status, 0) << played.run.err;
  // 210 ticks of music, then 10 s.
  EXPECT_NEAR(static_cast<double>(played.sound.frames()), 1.5 * 44100 + 10 * 44100, 2);
  const std::vector<float> left = played.sound.channel(0);
  const std::size_t end = left.size();
  const double level = rms(std::span(left).subspan(end - 4410, 2205));  // just before the fade
  ASSERT_GT(level, 0.05);
  // 5 ms windows at a quarter, a half and three quarters of the fade.
  for (const double through : {0.25, 0.5, 0.75}) {
    const auto centre = end - 2205 + static_cast<std::size_t>(through * 2205);
    EXPECT_NEAR(rms(std::span(left).subspan(centre - 110, 220)) / level, 1 - through, 0.03) << through;
  }
  EXPECT_LT(peakOf(std::span(left).subspan(end - 10)), 0.002);
}

// A note that dies away: the tail ends once it is below -90 dBFS, long
// before 10 s, and what ends the output is silence.
TEST(TheEnd, ATailThatDiesAwayEndsBelowMinus90DecibelsLongBeforeTenSeconds) {
  const BankChange slowRelease = [](std::size_t, opl::Instrument& i) { setReleaseRate(i, 6); };
  const Played played = play(heldNote(0, 60), {"--raw"}, slowRelease);
  ASSERT_EQ(played.run.status, 0) << played.run.err;
  const double seconds = static_cast<double>(played.sound.frames()) / 44100;
  EXPECT_GT(seconds, 1.6);
  EXPECT_LT(seconds, 1.5 + 5);
  const std::vector<float> left = played.sound.channel(0);
  const std::vector<float> last = played.sound.channel(0, played.sound.frames() - 441);
  const double swing = *std::max_element(last.begin(), last.end()) - *std::min_element(last.begin(), last.end());
  // A 16-bit step is 3e-5; the last 10 ms swing by a few steps at most.
  EXPECT_LT(swing, 2e-4);
  EXPECT_GT(rms(played.sound.channel(0, 44100 / 2, 44100)), 0.05);
}

// On an OPL3, the game's sides are the default's mirror, sample for sample.
TEST(Stereo, TheGamesSwappedSidesAreTheMirrorOfTheDefault) {
  ScoreWriter writer;
  for (int c = 0; c < 3; ++c) writer.controller(c, 4, c == 0 ? 0 : c == 1 ? 64 : 127);
  writer.controller(3, 4, 20);
  for (int c = 0; c < 3; ++c)
    writer.play(c, 60 + 4 * c, 100).play(3, 50 + c, 90).wait(50).release(c, 60 + 4 * c).wait(20);
  const std::vector<std::uint8_t> score = writer.bytes();
  const Played corrected = play(score, {"--synth=opl3"});
  ASSERT_EQ(corrected.run.status, 0) << corrected.run.err;
  const Played swapped = play(score, {"--synth=opl3", "--swapped-stereo"});
  ASSERT_EQ(swapped.run.status, 0) << swapped.run.err;
  ASSERT_EQ(corrected.sound.frames(), swapped.sound.frames());
  EXPECT_EQ(corrected.sound.channel(0), swapped.sound.channel(1));
  EXPECT_EQ(corrected.sound.channel(1), swapped.sound.channel(0));
  // And they differ: the music is not the same on both sides.
  EXPECT_NE(corrected.sound.channel(0), corrected.sound.channel(1));
  // Channel 0, panned hard left, is on the left by default, on the right
  // as the game sent it.
  const std::size_t from = 4410, count = 13230;
  EXPECT_LT(rms(corrected.sound.channel(1, from, count)), rms(corrected.sound.channel(0, from, count)) * 0.1);
  EXPECT_LT(rms(swapped.sound.channel(0, from, count)), rms(swapped.sound.channel(1, from, count)) * 0.1);
}

}  // namespace
}  // namespace scorevue::testing
