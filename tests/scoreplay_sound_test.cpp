// scoreplay's sound, measured: pitch, timing, voices and pan of the FM
// synths on hand-made scores and a bank of sine patches, and the SoundFont
// synth against the fluidsynth program on the same score made MIDI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "opl/genmidi_bank.h"
#include "play/opl_playback.h"
#include "support/genmidi_writer.h"
#include "support/kept_frames.h"
#include "support/midi_sinks.h"
#include "support/player_runs.h"
#include "support/signal_measure.h"
#include "timeline/render_score.h"

namespace scorevue::testing {
namespace {

struct PitchCase {
  const char* name;
  std::vector<std::uint8_t> score;
  BankChange bank;
  double hz;  // from the worked register values
};

void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.name; }

class Pitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(Pitch, TheFundamentalIsTheRegistersFrequency) {
  const PitchCase& c = GetParam();
  const Played played = play(c.score, {}, c.bank);
  ASSERT_EQ(played.run.status, 0) << played.run.err;
  ASSERT_TRUE(played.sound.read);
  // The steady part of the note, from 0.2 s to 1.4 s.
  const std::vector<float> steady = played.sound.channel(0, 44100 / 5, 44100 * 6 / 5);
  EXPECT_NEAR(fundamentalHz(steady, 44100), c.hz, c.hz * 0.001);
}

const BankChange kOffsetDown = [](std::size_t record, opl::Instrument& i) {
  if (record == 0) setBaseNoteOffset(i, -12);
};
const BankChange kFixed32 = [](std::size_t record, opl::Instrument& i) {
  if (record == 0 || record == 128 + 38 - 35) makeFixed(i, 32);
};
// The first voice never sounds (attack rate 0), so the second, detuned by
// 16 steps of 1/32 semitone (fine tune 160), is heard alone.
const BankChange kDetunedSecondVoice = [](std::size_t record, opl::Instrument& i) {
  if (record != 0) return;
  makeDouble(i, 160);
  i.voices[0].carrier.attackDecay = 0x00;
};

INSTANTIATE_TEST_SUITE_P(
    Notes, Pitch,
    ::testing::Values(PitchCase{"Note60", heldNote(0, 60), {}, registerHz(689, 4)},
                      PitchCase{"Note60OctaveDown", heldNote(0, 60), kOffsetDown, registerHz(689, 3)},
                      PitchCase{"FixedNote32", heldNote(0, 70), kFixed32, registerHz(547, 2)},
                      PitchCase{"PercussionFixedNote32", heldNote(15, 38), kFixed32, registerHz(547, 2)},
                      PitchCase{"BendUp63", heldNote(0, 60, 255), {}, registerHz(772, 4)},
                      PitchCase{"BendDown64", heldNote(0, 60, 0), {}, registerHz(614, 4)},
                      PitchCase{"Note0", heldNote(0, 0), {}, registerHz(344, 0)},
                      PitchCase{"Note95", heldNote(0, 95), {}, registerHz(651, 7)},
                      // Index 64 + 32 x 60 + 16 = 2000: table entry 284 + 180, block 4.
                      PitchCase{"DoubleVoiceDetune", heldNote(0, 60), kDetunedSecondVoice,
                                registerHz(static_cast<int>(std::floor(580 * std::exp2((464.0 - 352) / 384))), 4)}),
    [](const ::testing::TestParamInfo<PitchCase>& param) { return std::string(param.param.name); });

// Where sound is: stretches of samples above a tenth of the loudest, with
// gaps shorter than 2 ms (a tone's zero crossings) bridged.
struct SoundSpan {
  double startSeconds;
  double endSeconds;
};

std::vector<SoundSpan> soundSpans(const std::vector<float>& samples, int rate) {
  float peak = 0;
  for (const float s : samples) peak = std::max(peak, std::fabs(s));
  const float threshold = peak / 10;
  const auto gap = static_cast<std::size_t>(rate / 500);
  std::vector<SoundSpan> spans;
  std::size_t start = 0, last = 0;
  bool open = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) <= threshold) continue;
    if (open && i - last > gap) {
      spans.push_back({static_cast<double>(start) / rate, static_cast<double>(last + 1) / rate});
      open = false;
    }
    if (!open) start = i;
    open = true;
    last = i;
  }
  if (open) spans.push_back({static_cast<double>(start) / rate, static_cast<double>(last + 1) / rate});
  return spans;
}

// Slow: the real tool renders ten minutes twice, half a minute in all. That
// the clock does not drift, RenderTimeline.EveryEventOfATenMinuteScore...
// shows in the process within a second or so; this one hears it.
TEST(SlowTiming, OnsetsAndReleasesStayWithinAMillisecondOverTenMinutes) {
  // Notes at the start and at the end of ten minutes, at odd ticks.
  ScoreWriter writer;
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> notes = {
      {141, 211}, {1013, 1100}, {140 * 300 + 7, 140 * 300 + 77}, {140 * 599 + 3, 140 * 599 + 71}};
  std::uint64_t now = 0;
  writer.controller(0, 3, 127);
  for (const auto& [on, off] : notes) {
    writer.wait(on - now).play(0, 84, 127).wait(off - on).release(0, 84);
    now = off;
  }
  const std::vector<std::uint8_t> score = writer.wait(140 * 600 - now).bytes();
  for (const int rate : {44100, 48000}) {
    const Played played = play(score, {"--sample-rate=" + std::to_string(rate)});
    ASSERT_EQ(played.run.status, 0) << played.run.err;
    ASSERT_EQ(played.sound.rate, rate);
    const std::vector<float> left = played.sound.channel(0);
    const std::vector<SoundSpan> found = soundSpans(left, rate);
    ASSERT_EQ(found.size(), notes.size()) << rate;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      EXPECT_NEAR(found[i].startSeconds, static_cast<double>(notes[i].first) / 140, 0.001) << rate << " note " << i;
      EXPECT_NEAR(found[i].endSeconds, static_cast<double>(notes[i].second) / 140, 0.001) << rate << " note " << i;
    }
  }
}

// Notes 48, 50, 52 ... all at once for a second, in that order, each on
// its channel of `channels`, at volume 64, so that eighteen do not clip.
std::vector<std::uint8_t> chordOn(const std::vector<int>& channels) {
  ScoreWriter writer;
  const int count = static_cast<int>(channels.size());
  for (int n = 0; n < count; ++n) writer.play(channels[static_cast<std::size_t>(n)], 48 + 2 * n, 64);
  writer.wait(140);
  for (int n = 0; n < count; ++n) writer.release(channels[static_cast<std::size_t>(n)], 48 + 2 * n);
  return writer.bytes();
}

// ... `notesPerChannel` on each channel from 0 (9 left out: the header
// does not name it).
std::vector<std::uint8_t> chord(int count, int notesPerChannel = 1) {
  std::vector<int> channels;
  for (int n = 0; n < count; ++n)
    channels.push_back(n / notesPerChannel < 9 ? n / notesPerChannel : n / notesPerChannel + 1);
  return chordOn(channels);
}

// Which of the chord's notes are heard, measured half a second in.
std::vector<bool> heard(const Sound& sound, int count) {
  const std::vector<float> left = sound.channel(0, 44100 / 10, 44100 / 2);
  std::vector<double> levels;
  for (int n = 0; n < count; ++n) {
    const int note = 48 + 2 * n;
    // Registers are an octave above MIDI pitch.
    levels.push_back(toneLevel(left, 440.0 * std::exp2((note + 12 - 69) / 12.0), 44100));
  }
  const double loudest = *std::max_element(levels.begin(), levels.end());
  std::vector<bool> result;
  for (const double level : levels) result.push_back(level > loudest * 0.3);
  // An octave above another note, a note silent still shows that one's
  // second harmonic (the patch is not quite a pure sine), at about 5 %.
  for (const double level : levels) EXPECT_TRUE(level > loudest * 0.3 || level < loudest * 0.1) << level / loudest;
  return result;
}

TEST(Voices, TheTenthNoteOnNineVoicesTakesTheHighestChannelsVoice) {
  const Played played = play(chord(10), {});
  ASSERT_EQ(played.run.status, 0) << played.run.err;
  std::vector<bool> expected(10, true);
  expected[8] = false;  // channel 8, the newest of the highest channel, is stolen
  EXPECT_EQ(heard(played.sound, 10), expected);
}

// Two chips, their outputs added: the tenth note sounds on the second,
// where one chip steals a voice for it (the renderer in the process; the
// tool's --chips below).
TEST(Voices, TwoChipsSoundTheTenNotesOneChipCannot) {
  const opl::GenmidiBank bank = *opl::readGenmidiBank(makeTestGenmidi()).bank;
  const std::vector<std::uint8_t> score = chord(10);
  for (const int chips : {1, 2}) {
    SCOPED_TRACE(chips);
    play::RenderOptions options;
    options.chips = chips;
    play::OplPlayback synth(bank, play::driverOptions(options));
    KeptFrames frames;
    ASSERT_TRUE(play::renderScore(openerOf(score), options, synth, frames).rendered);
    Sound sound;
    sound.read = true;
    sound.rate = 44100;
    sound.channels = 2;
    sound.samples = std::move(frames.samples);
    std::vector<bool> expected(10, true);
    if (chips == 1) expected[8] = false;
    EXPECT_EQ(heard(sound, 10), expected);
  }
}

TEST(Voices, TheChipsOptionGivesEachChipItsVoices) {
  struct Case {
    std::vector<std::string> arguments;
    int notes;
    int heard;
  };
  for (const Case& c : std::vector<Case>{{{"--chips=2"}, 10, 10},
                                         {{"--chips=1"}, 10, 9},
                                         {{"--chips=3"}, 12, 12},
                                         {{"--chips=2", "--synth=opl3"}, 18, 18}}) {
    SCOPED_TRACE(c.arguments[0] + " " + std::to_string(c.notes));
    const Played played = play(chord(c.notes, c.notes > 14 ? 2 : 1), c.arguments);
    ASSERT_EQ(played.run.status, 0) << played.run.err;
    const std::vector<bool> found = heard(played.sound, c.notes);
    EXPECT_EQ(std::count(found.begin(), found.end(), true), c.heard);
  }
}

// Ten notes on nine voices, the eighth and ninth both on channel 7 and the
// tenth on channel 10: each version takes a voice of its own for it. Doom
// 1.9 takes the newest on the highest channel, Doom 1.666 the oldest on the
// highest channel, Doom II 1.666 (all channels below the new note's) the
// oldest of all.
TEST(Voices, EachDriverVersionStealsItsOwnVoice) {
  const std::vector<std::uint8_t> score = chordOn({0, 1, 2, 3, 4, 5, 6, 7, 7, 10});
  struct Case {
    std::vector<std::string> arguments;
    std::size_t stolen;
  };
  for (const Case& c : std::vector<Case>{{{}, 8},
                                         {{"--driver=doom-1.9"}, 8},
                                         {{"--driver=strife"}, 8},
                                         {{"--driver=doom1-1.666"}, 7},
                                         {{"--driver=doom2-1.666"}, 0},
                                         {{"--driver=heretic"}, 0},
                                         {{"--driver", "hexen"}, 0}}) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("default") : c.arguments.back());
    const Played played = play(score, c.arguments);
    ASSERT_EQ(played.run.status, 0) << played.run.err;
    std::vector<bool> expected(10, true);
    expected[c.stolen] = false;
    EXPECT_EQ(heard(played.sound, 10), expected);
  }
}

// A note at full volume on a channel at full volume: every channel's
// volume is clipped at the music volume, and each step of the carrier's
// level is 0.75 dB. At 127 the level is 0, at the default 120 it is 1, at
// 64 it is 19 (63 - 127 x 2 x (89 + 1) / 512, the volume curve's 89 at
// 64); at 0 the carrier is at its silent level, 63, 47.25 dB down.
TEST(MusicVolume, ClipsTheChannelsVolumeAsTheGameDid) {
  ScoreWriter writer;
  const std::vector<std::uint8_t> score =
      writer.controller(0, 3, 127).play(0, 69, 127).wait(140).release(0, 69).bytes();
  // The chip's output as it comes: the levels are the carrier's steps.
  const auto levelOf = [&](std::vector<std::string> arguments) {
    arguments.push_back("--raw");
    const Played played = play(score, arguments);
    EXPECT_EQ(played.run.status, 0) << played.run.err;
    return 20 * std::log10(rms(played.sound.channel(0, 4410, 44100 / 2)));
  };
  const double loudest = levelOf({"--music-volume=127"});
  struct Case {
    std::vector<std::string> arguments;
    double belowLoudest;  // dB
  };
  for (const Case& c : std::vector<Case>{
           {{}, 0.75}, {{"--music-volume=120"}, 0.75}, {{"--music-volume=64"}, 14.25}, {{"--music-volume=0"}, 47.25}}) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("default") : c.arguments[0]);
    EXPECT_NEAR(loudest - levelOf(c.arguments), c.belowLoudest, 0.1);
  }
}

// A channel's volume starts at 100, below the game's music volume: without
// a louder volume controller the music volume changes nothing.
TEST(MusicVolume, AChannelAtItsStartingVolumeIsNotClipped) {
  const std::vector<std::uint8_t> score = heldNote(0, 69);
  const Played clipped = play(score, {});
  const Played whole = play(score, {"--music-volume=127"});
  ASSERT_EQ(clipped.run.status, 0) << clipped.run.err;
  ASSERT_EQ(whole.run.status, 0) << whole.run.err;
  ASSERT_GT(rms(clipped.sound.samples), 0.01);
  EXPECT_EQ(clipped.sound.samples, whole.sound.samples);
}

TEST(Voices, EighteenNotesSoundOnTheOpl3AndNineOnTheOpl) {
  const std::vector<std::uint8_t> score = chord(18, 2);
  const Played opl3 = play(score, {"--synth=opl3"});
  ASSERT_EQ(opl3.run.status, 0) << opl3.run.err;
  const std::vector<bool> all = heard(opl3.sound, 18);
  EXPECT_EQ(std::count(all.begin(), all.end(), true), 18);
  const Played opl = play(score, {"--synth=opl"});
  ASSERT_EQ(opl.run.status, 0) << opl.run.err;
  const std::vector<bool> some = heard(opl.sound, 18);
  EXPECT_EQ(std::count(some.begin(), some.end(), true), 9);
}

TEST(Pan, LeftCentreAndRightReachTheirSidesOnTheOpl3) {
  // Channels 0, 1, 2 panned 0, 64, 127, one note each in turn, half a second.
  ScoreWriter writer;
  for (int c = 0; c < 3; ++c) writer.controller(c, 4, c == 0 ? 0 : c == 1 ? 64 : 127);
  for (int c = 0; c < 3; ++c) writer.play(c, 60, 100).wait(70).release(c, 60).wait(70);
  const std::vector<std::uint8_t> score = writer.bytes();
  const Played opl3 = play(score, {"--synth=opl3"});
  ASSERT_EQ(opl3.run.status, 0) << opl3.run.err;
  const Played opl = play(score, {"--synth=opl"});
  ASSERT_EQ(opl.run.status, 0) << opl.run.err;
  for (int c = 0; c < 3; ++c) {
    const std::size_t from = static_cast<std::size_t>(c) * 44100 + 4410;
    const double left = rms(opl3.sound.channel(0, from, 13230));
    const double right = rms(opl3.sound.channel(1, from, 13230));
    const double loud = std::max(left, right);
    ASSERT_GT(loud, 0.01) << c;
    if (c == 0) {
      EXPECT_LT(right, loud * 0.01) << "left";
    } else if (c == 1) {
      EXPECT_NEAR(left, right, loud * 0.02) << "centre";
    } else {
      EXPECT_LT(left, loud * 0.01) << "right";
    }
    // Nine voices are mono: both sides alike, whatever the pan.
    EXPECT_EQ(opl.sound.channel(0, from, 13230), opl.sound.channel(1, from, 13230)) << c;
  }
}

// The loudness of a sound, 50 ms at a time, in dB (both sides).
std::vector<double> loudness(const Sound& sound) {
  std::vector<double> envelope;
  const auto window = static_cast<std::size_t>(sound.rate / 20) * 2;
  for (std::size_t at = 0; at + window <= sound.samples.size(); at += window)
    envelope.push_back(20 * std::log10(std::max(rms({sound.samples.data() + at, window}), 1e-9)));
  return envelope;
}

TEST(SoundFont, EachNoteStartsAtItsTicksSampleNotOnTheSynthesizersBlock) {
  if (!std::filesystem::exists(kTestSoundfont)) GTEST_SKIP() << kTestSoundfont << " is not installed";
  // The same note after 0 to 5 ticks: at 315 frames a tick, which the
  // synthesizer's 64-frame blocks do not divide, each starts 315 frames
  // after the one before.
  std::vector<std::size_t> onsets;
  for (std::uint64_t ticks = 0; ticks <= 5; ++ticks) {
    TempDir dir;
    ScoreWriter writer;
    writer.controller(0, 3, 127).wait(ticks).play(0, 60, 127).wait(70).release(0, 60);
    dir.write("score.mus", writer.bytes());
    RunSetup setup;
    setup.workingDirectory = dir.path();
    const RunResult run =
        runBinary(kPlayer, {"--synth=soundfont", std::string("--soundfont=") + kTestSoundfont, "score.mus"}, setup);
    ASSERT_EQ(run.status, 0) << run.err;
    const Sound sound = readSound(dir.path() / "score.wav");
    ASSERT_TRUE(sound.read);
    const std::optional<std::size_t> onset = onsetFrame(sound.channel(0), 0.05);
    ASSERT_TRUE(onset.has_value());
    onsets.push_back(*onset);
  }
  for (std::size_t t = 1; t < onsets.size(); ++t)
    EXPECT_NEAR(static_cast<double>(onsets[t] - onsets[0]), 315.0 * static_cast<double>(t), 2) << t << " ticks";
}

TEST(SoundFont, MatchesTheFluidsynthProgramOnTheConvertedMidiFile) {
  if (!std::filesystem::exists(kTestSoundfont)) GTEST_SKIP() << kTestSoundfont << " is not installed";
  // A melody, a chord, drums and a program change, with pan and volume.
  ScoreWriter writer;
  writer.instrument(0, 0).instrument(1, 48).controller(1, 4, 20).controller(0, 3, 110);
  for (int i = 0; i < 8; ++i) {
    writer.play(0, 60 + 2 * i, 100).play(15, i % 2 == 0 ? 36 : 38, 120).wait(static_cast<std::uint64_t>(20 + 3 * i));
    writer.release(0, 60 + 2 * i).wait(15);
  }
  writer.play(1, 55, 90).play(1, 59).play(1, 62).wait(140).release(1, 55).release(1, 59).release(1, 62);
  writer.instrument(0, 73).play(0, 72, 127).wait(70).release(0, 72).wait(70);
  TempDir dir;
  dir.write("score.mus", writer.bytes());
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.timeoutMilliseconds = 120000;
  const RunResult ours = runBinary(
      kPlayer, {"--synth=soundfont", std::string("--soundfont=") + kTestSoundfont, "-o", "ours.wav", "score.mus"},
      setup);
  ASSERT_EQ(ours.status, 0) << ours.err;
  const RunResult converted = runBinary(scoreconvBinary(), {"-o", "score.mid", "score.mus"}, setup);
  ASSERT_LE(converted.status, 1) << converted.err;  // 1: converted, with notes
  const RunResult theirs = runBinary(
      "/usr/bin/fluidsynth", {"-n", "-i", "-q", "-r", "44100", "-F", "theirs.wav", kTestSoundfont, "score.mid"}, setup);
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  const Sound a = readSound(dir.path() / "ours.wav");
  const Sound b = readSound(dir.path() / "theirs.wav");
  ASSERT_TRUE(a.read && b.read);
  ASSERT_EQ(a.rate, 44100);
  ASSERT_EQ(b.rate, 44100);
  const std::vector<double> x = loudness(a);
  const std::vector<double> y = loudness(b);
  // The music lasts 4 s: each 50 ms window of it within 1.5 dB, but for
  // one or two where a note starts at a window's edge (the fluidsynth
  // program starts notes on its 64-frame grid, this tool at their sample),
  // and those within 6 dB.
  ASSERT_GE(std::min(x.size(), y.size()), 80u);
  int apart = 0;
  for (std::size_t i = 0; i < 80; ++i) {
    if (x[i] < -60 && y[i] < -60) continue;
    EXPECT_NEAR(x[i], y[i], 6) << "window " << i;
    if (std::fabs(x[i] - y[i]) > 1.5) ++apart;
  }
  EXPECT_LE(apart, 2);
}

}  // namespace
}  // namespace scorevue::testing
