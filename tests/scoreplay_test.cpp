// scoreplay run as a program on hand-made scores and a hand-made bank of
// sine patches, its output read back with libsndfile and measured: pitch,
// timing, voices, pan; the SoundFont synth against the fluidsynth program;
// the output files, and what goes wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/genmidi_writer.h"
#include "support/run_binary.h"
#include "support/score_writer.h"
#include "support/signal_measure.h"
#include "support/sound_reading.h"
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

// The build must define SCOREPLAY_BINARY as the path of the program under test; without it this
// file does not compile.
const std::filesystem::path kPlayer = SCOREPLAY_BINARY;
// A system path that may be absent, so a test that needs it checks for it first and skips.
constexpr const char* kTestSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kChipRate = 49716;

// The frequency a register pair gives: F-number x chip rate / 2^(20 - block).
double registerHz(int fNumber, int block) { return fNumber * kChipRate / std::ldexp(1.0, 20 - block); }

using BankChange = std::function<void(std::size_t, opl::Instrument&)>;

// What one run gives: the program's status and messages, and the sound it wrote. Check
// `run.status` before the sound, which means nothing after a failed run.
struct Played {
  RunResult run;
  Sound sound;
};

// Renders a score in a fresh folder with the test bank and returns the result with the sound
// already in memory. `change` alters the bank's instruments before it is written; left empty, the
// bank stays as it is.
Played play(const std::vector<std::uint8_t>& score, std::vector<std::string> arguments,
            const BankChange& change = {}) {
  // The folder lasts as long as this function, so the WAV file has to be read before the return.
  TempDir dir;
  dir.write("score.mus", score);
  dir.write("bank.op2", makeTestGenmidi(change));
  // These go in front of the caller's options and the score goes last, so a caller passes just
  // what differs, such as --synth=opl3.
  arguments.insert(arguments.begin(), {"--bank=bank.op2", "-o", "out.wav"});
  arguments.push_back("score.mus");
  RunSetup setup;
  setup.workingDirectory = dir.path();
  // Generous because the timing test renders ten minutes of music through here.
  setup.timeoutMilliseconds = 120000;
  Played played;
  played.run = runBinary(kPlayer, arguments, setup);
  played.sound = readSound(dir.path() / "out.wav");
  return played;
}

// One note held for a second and a half, then released.
std::vector<std::uint8_t> heldNote(int channel, int note, std::optional<int> wheel = std::nullopt) {
  // 210 ticks at 140 a second are 1.5 s, or 66150 frames at 44100 Hz; the output tests count on
  // that length.
  ScoreWriter writer;
  // The wheel is set before the note starts, so the note is bent from its first sample and its
  // pitch does not move while it is measured.
  if (wheel) writer.wheel(channel, *wheel);
  return writer.play(channel, note, 127).wait(210).release(channel, note).bytes();
}

// One note, the bank it is played with, and the frequency it must have. An empty `bank` means the
// test bank unchanged.
struct PitchCase {
  const char* name;
  std::vector<std::uint8_t> score;
  BankChange bank;
  double hz;  // from the worked register values
};

void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.name; }

class Pitch : public ::testing::TestWithParam<PitchCase> {};

// Plays the case's score and compares the measured fundamental with the frequency of the expected
// register values. It covers the whole way from note number, bend and instrument settings to the
// sound.
TEST_P(Pitch, TheFundamentalIsTheRegistersFrequency) {
  const PitchCase& c = GetParam();
  const Played played = play(c.score, {}, c.bank);
  ASSERT_EQ(played.run.status, 0) << played.run.err;
  // Checked before the samples are used: without a file to read there would be nothing to measure.
  ASSERT_TRUE(played.sound.read);
  // The steady part of the note, from 0.2 s to 1.4 s.
  const std::vector<float> steady = played.sound.channel(0, 44100 / 5, 44100 * 6 / 5);
  // A tenth of a percent is under two hundredths of a semitone. One step of the pitch table, 1/32
  // of a semitone, is about 0.18 percent, so an error of one step fails.
  EXPECT_NEAR(fundamentalHz(steady, 44100), c.hz, c.hz * 0.001);
}

// The change is called with each record's number, and record 0 is the instrument of a channel that
// has had no instrument event. Twelve semitones down keep the F-number 689 and lower the block
// from 4 to 3, which halves the frequency.
const BankChange kOffsetDown = [](std::size_t record, opl::Instrument& i) {
  if (record == 0) setBaseNoteOffset(i, -12);
};
// Serves two cases. Record 0 is used by the melodic one. Percussion records follow the 128 melodic
// ones and begin at note 35, so note 38 has record 128 + 38 - 35 = 131. Both then sound note 32,
// whatever note the score plays.
const BankChange kFixed32 = [](std::size_t record, opl::Instrument& i) {
  if (record == 0 || record == 128 + 38 - 35) makeFixed(i, 32);
};
// The first voice never sounds (attack rate 0), so the second, detuned by
// 16 steps of 1/32 semitone (fine tune 160), is heard alone.
const BankChange kDetunedSecondVoice = [](std::size_t record, opl::Instrument& i) {
  // The other records stay as they are; the score uses just this one.
  if (record != 0) return;
  makeDouble(i, 160);
  // The high four bits hold the attack rate and the low four the decay rate, so 0x00 sets both to
  // 0.
  i.voices[0].carrier.attackDecay = 0x00;
};

// The last case's arithmetic gives the others too. Note 60 has index 64 + 32 x 60 = 1984 = 284 + 4
// x 384 + 164: block 4, table entry 284 + 164 = 448, and floor(580 x 2^((448 - 352) / 384)) = 689.
// Bends add to the index: 63 steps up make entry 511 and 772, 64 steps down make entry 384 and
// 614.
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
    [](const ::testing::TestParamInfo<PitchCase>& info) { return std::string(info.param.name); });

// Where sound is: stretches of samples above a tenth of the loudest, with
// gaps shorter than 2 ms (a tone's zero crossings) bridged.
struct SoundSpan {
  // The time of the first loud sample; the end is the time just after the last one, so a span of
  // one sample still has a length.
  double startSeconds;
  double endSeconds;
};

// Finds the stretches of sound in one pass. `start` and `last` are the first and the latest loud
// sample of the open span, and a span is closed when a loud sample comes too long after `last`.
std::vector<SoundSpan> soundSpans(const std::vector<float>& samples, int rate) {
  float peak = 0;
  for (const float s : samples) peak = std::max(peak, std::fabs(s));
  // Relative to the loudest sample, so the result does not depend on the volume. In complete
  // silence the threshold is 0, no sample is above it, and the list stays empty.
  const float threshold = peak / 10;
  // 88 samples at 44100 Hz and 96 at 48000 Hz.
  const auto gap = static_cast<std::size_t>(rate / 500);
  std::vector<SoundSpan> spans;
  std::size_t start = 0, last = 0;
  bool open = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) <= threshold) continue;
    // Silence is noticed when the next loud sample arrives, so the span ends at `last` and not
    // here. At 44100 Hz, with loud samples up to 200 and the next at 400, the distance 200 is over
    // 88: one span ends at 201 and the next starts at 400.
    if (open && i - last > gap) {
      spans.push_back({static_cast<double>(start) / rate, static_cast<double>(last + 1) / rate});
      open = false;
    }
    if (!open) start = i;
    open = true;
    last = i;
  }
  // The last span has no later sound to close it, so it is closed after the loop.
  if (open) spans.push_back({static_cast<double>(start) / rate, static_cast<double>(last + 1) / rate});
  return spans;
}

// Measures the same score at two sample rates. An error in the length of a tick adds up, so the
// notes after 300 and 599 seconds would show a drift too small to see in the first two.
TEST(Timing, OnsetsAndReleasesStayWithinAMillisecondOverTenMinutes) {
  // Notes at the start and at the end of ten minutes, at odd ticks.
  ScoreWriter writer;
  // Pairs of the ticks where a note starts and ends, in rising order. The last starts at tick 140
  // x 599 + 3 = 83863, which is 599.02 s.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> notes = {
      {141, 211}, {1013, 1100}, {140 * 300 + 7, 140 * 300 + 77}, {140 * 599 + 3, 140 * 599 + 71}};
  std::uint64_t now = 0;
  writer.controller(0, 3, 127);
  for (const auto& [on, off] : notes) {
    // The writer takes waits, not absolute ticks, so `now` keeps the tick reached. For the first
    // note it waits 141 and holds 70; for the second it waits 1013 - 211 = 802.
    writer.wait(on - now).play(0, 84, 127).wait(off - on).release(0, 84);
    now = off;
  }
  // A closing wait brings the score to 84000 ticks, ten minutes in full.
  const std::vector<std::uint8_t> score = writer.wait(140 * 600 - now).bytes();
  for (const int rate : {44100, 48000}) {
    const Played played = play(score, {"--sample-rate=" + std::to_string(rate)});
    ASSERT_EQ(played.run.status, 0) << played.run.err;
    ASSERT_EQ(played.sound.rate, rate);
    const std::vector<float> left = played.sound.channel(0);
    const std::vector<SoundSpan> found = soundSpans(left, rate);
    // Stops here if the counts differ, because the loop below pairs spans and notes by index.
    ASSERT_EQ(found.size(), notes.size()) << rate;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      // One millisecond is about 44 samples at 44100 Hz, and it has to cover the error of finding
      // the edges as well. The first note is due at 141 / 140 = 1.00714 s.
      EXPECT_NEAR(found[i].startSeconds, static_cast<double>(notes[i].first) / 140, 0.001) << rate << " note " << i;
      EXPECT_NEAR(found[i].endSeconds, static_cast<double>(notes[i].second) / 140, 0.001) << rate << " note " << i;
    }
  }
}

// Notes 48, 50, 52 ... all at once for a second, `notesPerChannel` on
// each channel from 0, at volume 64, so that eighteen do not clip.
std::vector<std::uint8_t> chord(int count, int notesPerChannel = 1) {
  // Integer division spreads the notes: chord(18, 2) puts notes 0 and 1 on channel 0 and notes 16
  // and 17 on channel 8, so channel 15, which plays percussion, is not reached. All the notes
  // start on the same tick.
  ScoreWriter writer;
  for (int n = 0; n < count; ++n) writer.play(n / notesPerChannel, 48 + 2 * n, 64);
  writer.wait(140);
  for (int n = 0; n < count; ++n) writer.release(n / notesPerChannel, 48 + 2 * n);
  return writer.bytes();
}

// Which of the chord's notes are heard, measured half a second in.
std::vector<bool> heard(const Sound& sound, int count) {
  // Half a second of sound from 0.1 s on, which lies inside the second for which the chord is
  // held.
  const std::vector<float> left = sound.channel(0, 44100 / 10, 44100 / 2);
  std::vector<double> levels;
  for (int n = 0; n < count; ++n) {
    // The same numbering as in chord(), which must change together with this. Note 48 is looked
    // for at 440 x 2^((60 - 69) / 12) = 261.6 Hz.
    const int note = 48 + 2 * n;
    // Registers are an octave above MIDI pitch.
    levels.push_back(toneLevel(left, 440.0 * std::exp2((note + 12 - 69) / 12.0), 44100));
  }
  // Levels are judged against the loudest note, so the same limits serve nine notes and eighteen.
  const double loudest = *std::max_element(levels.begin(), levels.end());
  std::vector<bool> result;
  for (const double level : levels) result.push_back(level > loudest * 0.3);
  // A note must be clearly there or clearly gone. A level between 2 and 30 percent of the loudest
  // fails the test, so the true or false above never rests on a borderline value.
  for (const double level : levels) EXPECT_TRUE(level > loudest * 0.3 || level < loudest * 0.02) << level;
  return result;
}

TEST(Voices, TheTenthNoteOnNineVoicesTakesTheHighestChannelsVoice) {
  const Played played = play(chord(10), {});
  ASSERT_EQ(played.run.status, 0) << played.run.err;
  // Channels 0 to 8 take the nine voices and channel 9 asks for a tenth. Its note is not dropped:
  // index 9 is expected to sound and index 8 to be silent.
  std::vector<bool> expected(10, true);
  expected[8] = false;  // channel 8, the newest of the highest channel, is stolen
  EXPECT_EQ(heard(played.sound, 10), expected);
}

TEST(Voices, EighteenNotesSoundOnTheOpl3AndNineOnTheOpl) {
  // One score for both synths, so the number of voices is all that differs between the two runs.
  const std::vector<std::uint8_t> score = chord(18, 2);
  const Played opl3 = play(score, {"--synth=opl3"});
  ASSERT_EQ(opl3.run.status, 0) << opl3.run.err;
  const std::vector<bool> all = heard(opl3.sound, 18);
  EXPECT_EQ(std::count(all.begin(), all.end(), true), 18);
  const Played opl = play(score, {"--synth=opl"});
  ASSERT_EQ(opl.run.status, 0) << opl.run.err;
  const std::vector<bool> some = heard(opl.sound, 18);
  // Checks how many notes are left, not which ones.
  EXPECT_EQ(std::count(some.begin(), some.end(), true), 9);
}

TEST(Pan, LeftCentreAndRightReachTheirSidesOnTheOpl3) {
  // Channels 0, 1, 2 panned 0, 64, 127, one note each in turn, half a second.
  ScoreWriter writer;
  // Controller 4 is the pan: 0 is left, 64 the centre and 127 right.
  for (int c = 0; c < 3; ++c) writer.controller(c, 4, c == 0 ? 0 : c == 1 ? 64 : 127);
  // Each note takes 70 ticks of sound and 70 of silence, one second together, so the note of
  // channel c starts at second c.
  for (int c = 0; c < 3; ++c) writer.play(c, 60, 100).wait(70).release(c, 60).wait(70);
  const std::vector<std::uint8_t> score = writer.bytes();
  const Played opl3 = play(score, {"--synth=opl3"});
  ASSERT_EQ(opl3.run.status, 0) << opl3.run.err;
  const Played opl = play(score, {"--synth=opl"});
  ASSERT_EQ(opl.run.status, 0) << opl.run.err;
  for (int c = 0; c < 3; ++c) {
    // Starts 0.1 s into the note and measures 13230 frames, 0.3 s, so the window ends 0.1 s before
    // the release.
    const std::size_t from = static_cast<std::size_t>(c) * 44100 + 4410;
    const double left = rms(opl3.sound.channel(0, from, 13230));
    const double right = rms(opl3.sound.channel(1, from, 13230));
    const double loud = std::max(left, right);
    // Two silent sides would be equal and pass as the centre, so there has to be a sound first.
    ASSERT_GT(loud, 0.01) << c;
    // One percent of the other side's level is 40 dB below it.
    if (c == 0) EXPECT_LT(right, loud * 0.01) << "left";
    if (c == 1) EXPECT_NEAR(left, right, loud * 0.02) << "centre";
    if (c == 2) EXPECT_LT(left, loud * 0.01) << "right";
    // Nine voices are mono: both sides alike, whatever the pan.
    EXPECT_EQ(opl.sound.channel(0, from, 13230), opl.sound.channel(1, from, 13230)) << c;
  }
}

// The loudness of a sound, 50 ms at a time, in dB (both sides).
std::vector<double> loudness(const Sound& sound) {
  std::vector<double> envelope;
  // Samples of both sides lie alternately, so a window holds twice the frames: at 44100 Hz 2205
  // frames are 4410 samples. The window stays even, and each one starts with a left sample.
  const auto window = static_cast<std::size_t>(sound.rate / 20) * 2;
  // An incomplete window at the end is left out. The floor of 1e-9 keeps the logarithm finite:
  // complete silence gives -180 dB.
  for (std::size_t at = 0; at + window <= sound.samples.size(); at += window)
    envelope.push_back(20 * std::log10(std::max(rms({sound.samples.data() + at, window}), 1e-9)));
  return envelope;
}

// Renders one score in two ways, directly with the SoundFont synth and by way of a MIDI file
// through the fluidsynth program, and compares how loud the two are over time. The samples
// themselves are not compared, just the envelope.
TEST(SoundFont, MatchesTheFluidsynthProgramOnTheConvertedMidiFile) {
  if (!std::filesystem::exists(kTestSoundfont)) GTEST_SKIP() << kTestSoundfont << " is not installed";
  // A melody, a chord, drums and a program change, with pan and volume.
  ScoreWriter writer;
  // Controller 3 is the volume and 4 the pan. Channel 1 is set left of the centre and channel 0
  // below full volume, so both controllers have to reach the synth.
  writer.instrument(0, 0).instrument(1, 48).controller(1, 4, 20).controller(0, 3, 110);
  for (int i = 0; i < 8; ++i) {
    // The waits grow from 20 to 41 ticks, so the notes do not fall on a regular beat. Channel 15
    // plays the drums, notes 36 and 38 in turn.
    writer.play(0, 60 + 2 * i, 100).play(15, i % 2 == 0 ? 36 : 38, 120).wait(20 + 3 * i);
    writer.release(0, 60 + 2 * i).wait(15);
  }
  writer.play(1, 55, 90).play(1, 59).play(1, 62).wait(140).release(1, 55).release(1, 59).release(1, 62);
  // The parts add up to 364 + 140 + 140 = 644 ticks, or 4.6 s, so the 4 s compared below lie
  // within the score.
  writer.instrument(0, 73).play(0, 72, 127).wait(70).release(0, 72).wait(70);
  TempDir dir;
  dir.write("score.mus", writer.bytes());
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.timeoutMilliseconds = 120000;
  const RunResult ours = runBinary(kPlayer, {"--synth=soundfont", std::string("--soundfont=") + kTestSoundfont,
                                             "-o", "ours.wav", "score.mus"},
                                   setup);
  ASSERT_EQ(ours.status, 0) << ours.err;
  // The converter turns the same score into MIDI, so an error in its events or timing would show
  // up here as well.
  const RunResult converted = runBinary(scoreconvBinary(), {"-o", "score.mid", "score.mus"}, setup);
  ASSERT_EQ(converted.status, 0) << converted.err;
  // Told to render to a file at 44100 Hz, the rate of our own output, so that windows of the same
  // number cover the same time.
  const RunResult theirs = runBinary("/usr/bin/fluidsynth",
                                     {"-n", "-i", "-q", "-r", "44100", "-F", "theirs.wav", kTestSoundfont, "score.mid"},
                                     setup);
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  const Sound a = readSound(dir.path() / "ours.wav");
  const Sound b = readSound(dir.path() / "theirs.wav");
  ASSERT_TRUE(a.read && b.read);
  ASSERT_EQ(a.rate, 44100);
  ASSERT_EQ(b.rate, 44100);
  const std::vector<double> x = loudness(a);
  const std::vector<double> y = loudness(b);
  // The music lasts 4 s; each 50 ms window of it within 1.5 dB.
  ASSERT_GE(std::min(x.size(), y.size()), 80u);
  // A window in which both are below -60 dB is passed over, since near silence tiny differences
  // are many dB. One side above it is enough to compare, so a note missing from one rendering
  // fails.
  for (std::size_t i = 0; i < 80; ++i)
    if (x[i] > -60 || y[i] > -60) EXPECT_NEAR(x[i], y[i], 1.5) << "window " << i;
}

TEST(Output, FlacWavAndStandardOutputReadBackWithTheirRatesAndFormats) {
  TempDir dir;
  dir.write("score.mus", heldNote(0, 60));
  dir.write("bank.op2", makeTestGenmidi());
  RunSetup setup;
  setup.workingDirectory = dir.path();
  // The options, the file they must lead to, and the format and rate to read back from it.
  struct Case {
    std::vector<std::string> arguments;
    std::string file;
    int format;
    int rate;
  };
  // The rows cover the ways to name an output: an extension, one in capitals, a folder that does
  // not exist yet with -t for the format, and no -o at all, which gives score.wav beside the input
  // at the rate asked for.
  const std::vector<Case> cases = {
      {{"-o", "a.flac"}, "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
      {{"-o", "b.WAV", "--sample-rate=48000"}, "b.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000},
      {{"-t", "flac", "-o", "sub/"}, "sub/score.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
      {{"--sample-rate=8000"}, "score.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "--bank=bank.op2");
    arguments.push_back("score.mus");
    const RunResult run = runBinary(kPlayer, arguments, setup);
    ASSERT_EQ(run.status, 0) << c.file << ": " << run.err;
    EXPECT_EQ(run.err, "");
    const Sound sound = readSound(dir.path() / c.file);
    ASSERT_TRUE(sound.read) << c.file;
    EXPECT_EQ(sound.format, c.format) << c.file;
    EXPECT_EQ(sound.rate, c.rate) << c.file;
    EXPECT_EQ(sound.channels, 2) << c.file;
    // The note's 1.5 s, and a short tail.
    EXPECT_GE(sound.frames(), static_cast<std::size_t>(c.rate) * 3 / 2) << c.file;
    // With the line above, this allows from 1.5 s to less than 1.6 s: at 44100 Hz 66150 to 70559
    // frames.
    EXPECT_LT(sound.frames(), static_cast<std::size_t>(c.rate) * 8 / 5) << c.file;
  }
  // Standard output, which may be a pipe: the whole WAV file comes out.
  RunSetup toFile = setup;
  // The program's standard output goes straight to this file, so the test reads the bytes as they
  // were written.
  toFile.stdoutPath = (dir.path() / "piped.wav").string();
  const RunResult run = runBinary(kPlayer, {"--bank=bank.op2", "-o", "-", "score.mus"}, toFile);
  ASSERT_EQ(run.status, 0) << run.err;
  const Sound piped = readSound(dir.path() / "piped.wav");
  const Sound named = readSound(dir.path() / "score.wav");
  ASSERT_TRUE(piped.read);
  // With "-" for a name and no -t there is no extension to go by, and the format is WAV.
  EXPECT_EQ(piped.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(piped.rate, 44100);
  // No hidden temporary file is left anywhere.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST(Output, LoopsRepeatTheScoreAndAFadeEndsItInSilence) {
  // One pass and the sound's tail after it. Subtracting its length from that of three loops
  // cancels the tail and must leave two passes, 2 x 66150 = 132300 frames.
  const Played once = play(heldNote(0, 60), {});
  const Played thrice = play(heldNote(0, 60), {"--loops=3"});
  const Played faded = play(heldNote(0, 60), {"--loops=3", "--fade=1"});
  ASSERT_EQ(once.run.status, 0);
  ASSERT_EQ(thrice.run.status, 0);
  ASSERT_EQ(faded.run.status, 0);
  // The same tail after one loop or three.
  EXPECT_EQ(thrice.sound.frames() - once.sound.frames(), 2u * 44100 * 3 / 2);
  // The fade ends the output at the end of the third loop, at nothing.
  ASSERT_EQ(faded.sound.frames(), 3u * 44100 * 3 / 2);
  // The last 10 ms, by which the fade must have come down almost to nothing.
  EXPECT_LT(rms(faded.sound.channel(0, faded.sound.frames() - 441)), 0.002);
  // The third loop starts at 3 s and the fade at 3.5 s, one second before the end at 4.5 s. These
  // 0.1 s come before it and must still be loud.
  EXPECT_GT(rms(faded.sound.channel(0, 44100 * 3, 4410)), 0.05);
}

// One row of the table of errors, with the command line, the exit status and the messages it must
// give.
struct Failure {
  const char* name;
  std::vector<std::string> arguments;  // before score.mus
  int status;
  std::string err;  // the whole standard error
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class Failures : public ::testing::TestWithParam<Failure> {};

// Runs one failing command line in a folder with prepared banks, and checks the status, the exact
// message, and that no score.wav came out of it.
TEST_P(Failures, SayWhatIsWrongAndWriteNothing) {
  const Failure& c = GetParam();
  TempDir dir;
  dir.write("score.mus", heldNote(0, 60));
  std::vector<std::uint8_t> bank = makeTestGenmidi();
  dir.write("bank.op2", bank);
  bank.resize(5000);
  dir.write("short.op2", bank);
  // The bank is already cut to 5000 bytes here, so nohead.op2 has both defects. The message
  // expected for it is about the header, which therefore has to be checked before the length.
  bank[0] = '?';
  dir.write("nohead.op2", bank);
  // The archive holds a score but no bank; the name does not mean that it has no lumps.
  dir.write("empty.wad", makeWad({{"D_ONE", heldNote(0, 60)}}));
  dir.write("exists.wav", {'x'});
  std::vector<std::string> arguments = c.arguments;
  arguments.push_back("score.mus");
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runBinary(kPlayer, arguments, setup);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  // score.wav is the name a run without -o would write.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "score.wav"));
  // Still the single byte written above, so the refused run did not open the file for writing.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "exists.wav"), 1u);
}

// As in the table, 3 is for a command line that is refused, with a hint at --help, and 2 for a
// file that cannot be used. Trouble with the bank is reported under the program's name, trouble
// with a score or its output under the score's. InputIsOutput shows that -f does not let a score
// be overwritten by its own output.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        Failure{"DamagedBank",
                {"--bank=short.op2"},
                2,
                "scoreplay: error: short.op2: a damaged instrument bank: 5000 bytes, fewer than the 175 instrument "
                "records\n"},
        Failure{"NoBankHeader",
                {"--bank=nohead.op2"},
                2,
                "scoreplay: error: nohead.op2: not a GENMIDI instrument bank (no #OPL_II# header)\n"},
        Failure{"MissingBank", {"--bank=none.op2"}, 2, "scoreplay: error: none.op2: No such file or directory\n"},
        Failure{"ArchiveWithoutBank",
                {"--bank=empty.wad"},
                2,
                "scoreplay: error: empty.wad: the archive holds no GENMIDI lump\n"},
        Failure{"MissingSoundfont",
                {"--synth=soundfont", "--soundfont=none.sf2"},
                2,
                "score.mus: error: cannot load SoundFont none.sf2\n"},
        Failure{"FullDisk",
                {"--bank=bank.op2", "-o", "/dev/full"},
                2,
                "score.mus: error: cannot write /dev/full: No space left on device\n"},
        Failure{"OutputExists",
                {"--bank=bank.op2", "-o", "exists.wav"},
                2,
                "score.mus: error: exists.wav exists (use --force to overwrite it)\n"},
        Failure{"InputIsOutput", {"--bank=bank.op2", "-f", "-o", "score.mus"}, 2,
                "score.mus: error: score.mus is the input\n"},
        Failure{"UnknownSynth",
                {"--synth=sb16"},
                3,
                "scoreplay: unknown synth 'sb16' (opl, opl3 or soundfont)\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"RateTooLow",
                {"--sample-rate=4000"},
                3,
                "scoreplay: --sample-rate wants a number from 8000 to 192000, not '4000'\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"ToBeforeFrom",
                {"--from=2", "--to=1.5"},
                3,
                "scoreplay: --to must come after --from\nTry 'scoreplay --help' for more information.\n"},
        Failure{"BankWithSoundfont",
                {"--synth=soundfont", "--bank=bank.op2"},
                3,
                "scoreplay: --bank is for the FM synths (--synth=opl or opl3)\n"
                "Try 'scoreplay --help' for more information.\n"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// Tries the sources of a bank in turn, with no --bank in any run: the archive that holds the
// score, then an archive in the folder DOOMWADDIR names, then none at all.
TEST(Banks, AnArchivesOwnBankPlaysItsScoresAndDoomWadDirIsTheFallback) {
  TempDir dir;
  const std::vector<std::uint8_t> bank = makeTestGenmidi();
  // The bank lies between the two scores, so the score in front of it has to find it as well.
  dir.write("game.wad", makeWad({{"D_ONE", heldNote(0, 60)}, {"GENMIDI", bank}, {"D_TWO", heldNote(0, 64)}}));
  dir.write("nobank.wad", makeWad({{"D_THREE", heldNote(0, 67)}}));
  std::filesystem::create_directory(dir.path() / "wads");
  // An archive with nothing but a bank; its file name is the one looked for in the folder.
  dir.write("wads/freedoom2.wad", makeWad({{"GENMIDI", bank}}));
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runBinary(kPlayer, {"-o", "music", "game.wad"}, setup);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* name : {"music/D_ONE.wav", "music/D_TWO.wav"}) {
    const Sound sound = readSound(dir.path() / name);
    ASSERT_TRUE(sound.read) << name;
    // One second from 0.1 s on must be loud, since a file without sound would still be readable.
    EXPECT_GT(rms(sound.channel(0, 4410, 44100)), 0.05) << name;
  }
  const std::string wads = (dir.path() / "wads").string();
  // Started through env so that the variable is set for this one run and the test's own
  // environment stays unchanged.
  const RunResult fallback = runBinary("/usr/bin/env", {"DOOMWADDIR=" + wads, kPlayer.string(), "nobank.wad:D_THREE"}, setup);
  ASSERT_EQ(fallback.status, 0) << fallback.err;
  EXPECT_TRUE(readSound(dir.path() / "D_THREE.wav").read);
  // With no bank anywhere, nothing is rendered.
  if (std::filesystem::exists("/usr/share/games/doom/freedoom2.wad") ||
      std::filesystem::exists("/usr/share/games/doom/freedoom1.wad"))
    GTEST_SKIP() << "a Freedoom IWAD is installed";
  // The run before has left D_THREE.wav here. With -f that file is no reason to refuse, and the
  // message must be about the bank.
  const RunResult none = runBinary("/usr/bin/env", {"DOOMWADDIR=", kPlayer.string(), "-f", "nobank.wad:D_THREE"}, setup);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "nobank.wad:D_THREE: error: no instrument bank: name one with --bank\n");
}

}  // namespace
}  // namespace scorevue::testing
