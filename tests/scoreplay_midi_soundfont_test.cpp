// MIDI files through the SoundFont synth, played as MIDI: against the
// fluidsynth program on the same file; each note at its time from the
// tempo map (tempo changes, a tempo track, SMPTE time); the file's own bend
// range; the loops, each starting with the channels reset; --from; what
// the file holds that is not played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/player_runs.h"
#include "support/signal_measure.h"
#include "support/smf_writer.h"
#include "support/sound_reading.h"

namespace scorevue::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const std::string kSoundfontOption = std::string("--soundfont=") + kTestSoundfont;

RunResult runIn(const fs::path& tool, const TempDir& dir, const std::vector<std::string>& arguments) {
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.timeoutMilliseconds = 120000;
  return runBinary(tool, arguments, setup);
}

// scoreplay through the SoundFont on `file`, into `output`, with `more`.
RunResult playMidi(const TempDir& dir, const std::string& file, const std::string& output,
                   std::vector<std::string> more = {}) {
  more.insert(more.begin(), {"--synth=soundfont", kSoundfontOption, "-o", output});
  more.push_back(file);
  return runIn(kPlayer, dir, more);
}

// The loudness of one side of a sound, 50 ms at a time, in dB.
std::vector<double> loudness(const Sound& sound, int side) {
  std::vector<double> envelope;
  const std::vector<float> samples = sound.channel(side);
  const auto window = static_cast<std::size_t>(sound.rate / 20);
  for (std::size_t at = 0; at + window <= samples.size(); at += window)
    envelope.push_back(20 * std::log10(std::max(rms({samples.data() + at, window}), 1e-9)));
  return envelope;
}

// A byte in hex, then a space.
std::string hex(unsigned byte) {
  static const char* kDigits = "0123456789ABCDEF";
  return std::string{kDigits[(byte >> 4) & 15], kDigits[byte & 15], ' '};
}

// An event's delta time as a MIDI variable-length number, in hex.
std::string delta(unsigned ticks) {
  std::vector<unsigned> groups{ticks & 0x7F};
  for (ticks >>= 7; ticks != 0; ticks >>= 7) groups.insert(groups.begin(), (ticks & 0x7F) | 0x80);
  std::string out = " ";
  for (const unsigned g : groups) out += hex(g);
  return out;
}

// Format 1 at 960 ticks a quarter, 6 s long: a tempo track of three tempos
// (2 s at 500 000, 1.6 s at 400 000, 2.4 s at 600 000 microseconds a
// quarter), a piano melody on MIDI 0 panned left, drums on 9, a string
// chord on 12 panned right with its expression falling, and a flute on 3
// with a 12-semitone bend range, bends and channel pressure. (The
// fluidsynth program takes a tick as come half a tick early, and so starts
// each new tempo up to half a tick early: small ticks keep its drift
// within a block.)
Bytes fluidsynthFile() {
  const auto d = [](unsigned sixteenths) { return delta(sixteenths * 240); };
  const std::string tempos =
      "00 FF 51 03 07 A1 20" + d(16) + "FF 51 03 06 1A 80" + d(16) + "FF 51 03 09 27 C0" + d(16) + "FF 2F 00";
  std::string melody = "00 C0 00  00 B0 07 6E  00 B0 0A 14";
  std::string drums = "00 B9 07 64";
  for (unsigned i = 0; i < 24; ++i) {
    const unsigned note = 60 + (i * 5) % 14;
    const unsigned drum = i % 2 == 0 ? 0x24 : 0x26;
    melody += delta(i == 0 ? 0 : 120) + "90 " + hex(note) + "64" + delta(360) + "80 " + hex(note) + "40";
    drums += d(i == 0 ? 0 : 1) + "99 " + hex(drum) + "78" + d(1) + "89 " + hex(drum) + "40";
  }
  melody += " 00 FF 2F 00";
  drums += " 00 FF 2F 00";
  std::string strings = "00 CC 30  00 BC 0A 6E  00 9C 37 5A  00 9C 3B 5A  00 9C 3E 5A";
  for (unsigned step = 0; step < 16; ++step) strings += d(1) + "BC 0B " + (step < 8 ? "7F" : "30");
  strings += delta(0) + "8C 37 40  00 8C 3B 40  00 8C 3E 40  00 FF 2F 00";
  const std::string flute = "00 C3 49  00 B3 65 00  00 B3 64 00  00 B3 06 0C" + d(16) + "93 45 70" + d(4) + "E3 00 60" +
                            d(4) + "D3 60" + d(4) + "E3 7F 7F" + d(4) + "83 45 40  00 E3 00 40  00 FF 2F 00";
  return smf("00 01 00 05 03 C0", {tempos, melody, drums, strings, flute});
}

TEST(MidiThroughTheSoundFont, MatchesTheFluidsynthProgramOnTheSameFile) {
  if (!fs::exists(kTestSoundfont)) GTEST_SKIP() << kTestSoundfont << " is not installed";
  TempDir dir;
  dir.write("song.mid", fluidsynthFile());
  const RunResult ours = playMidi(dir, "song.mid", "ours.wav", {"--sample-rate=48000"});
  ASSERT_EQ(ours.status, 0) << ours.err;
  EXPECT_EQ(ours.err, "");
  // The fluidsynth program as the synthesizer is set: gain 0.2, reverb and
  // chorus at their defaults.
  const RunResult theirs =
      runIn("/usr/bin/fluidsynth", dir,
            {"-n", "-i", "-q", "-r", "48000", "-g", "0.2", "-F", "theirs.wav", kTestSoundfont, "song.mid"});
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  const Sound a = readSound(dir.path() / "ours.wav");
  const Sound b = readSound(dir.path() / "theirs.wav");
  ASSERT_TRUE(a.read && b.read);
  ASSERT_EQ(a.rate, 48000);
  ASSERT_EQ(b.rate, 48000);
  for (const int side : {0, 1}) {
    SCOPED_TRACE(side == 0 ? "left" : "right");
    const std::vector<double> x = loudness(a, side);
    const std::vector<double> y = loudness(b, side);
    // The music lasts 6 s: each 50 ms window within 1.5 dB, but for a few
    // where a note starts near a window's edge (the fluidsynth program
    // starts each event at the first block past half a tick before it,
    // this tool at the block nearest its sample), and those within 6 dB.
    ASSERT_GE(std::min(x.size(), y.size()), 120u);
    int apart = 0;
    for (std::size_t i = 0; i < 120; ++i) {
      if (x[i] < -60 && y[i] < -60) continue;
      EXPECT_NEAR(x[i], y[i], 6) << "window " << i;
      if (std::fabs(x[i] - y[i]) > 1.5) ++apart;
    }
    EXPECT_LE(apart, 4);
  }
}

struct OnsetCase {
  const char* name;
  Bytes file;
  std::size_t frame;  // at 48 000 Hz, where the synthesizer's 64-frame blocks fall on each 4/3 ms
};

void PrintTo(const OnsetCase& c, std::ostream* os) { *os << c.name; }

class NoteOnset : public ::testing::TestWithParam<OnsetCase> {};

// A flute's A4 played at once, for the onset every case is measured from.
const Bytes kAtOnce = smf("00 00 00 01 00 60", {"00 C0 49  00 90 45 7F  60 80 45 40  00 FF 2F 00"});

TEST_P(NoteOnset, LiesAtItsTimeFromTheTempoMap) {
  if (!fs::exists(kTestSoundfont)) GTEST_SKIP() << kTestSoundfont << " is not installed";
  TempDir dir;
  dir.write("once.mid", kAtOnce);
  dir.write("late.mid", GetParam().file);
  for (const char* name : {"once", "late"}) {
    const RunResult run =
        playMidi(dir, std::string(name) + ".mid", std::string(name) + ".wav", {"--sample-rate=48000"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const Sound once = readSound(dir.path() / "once.wav");
  const Sound late = readSound(dir.path() / "late.wav");
  ASSERT_EQ(late.rate, 48000);
  const std::optional<std::size_t> start = onsetFrame(once.channel(0), 0.05);
  const std::optional<std::size_t> onset = onsetFrame(late.channel(0), 0.05);
  ASSERT_TRUE(start && onset);
  EXPECT_EQ(*onset - *start, GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(
    Tempos, NoteOnset,
    ::testing::Values(
        // 96 ticks at 500 000 us a quarter (0.5 s), then 192 at 250 000 (0.5 s).
        OnsetCase{
            "TempoChange",
            smf("00 00 00 01 00 60", {"00 C0 49  60 FF 51 03 03 D0 90  81 40 90 45 7F  60 80 45 40  00 FF 2F 00"}),
            48000},
        // The same tempo map in a track of its own, the note in another.
        OnsetCase{"TempoTrack",
                  smf("00 01 00 02 00 60", {"00 FF 51 03 07 A1 20  60 FF 51 03 03 D0 90  00 FF 2F 00",
                                            "00 C0 49  82 20 90 45 7F  60 80 45 40  00 FF 2F 00"}),
                  48000},
        // 25 frames a second of 40 ticks: tick 1000 is 1 s; the tempo means nothing.
        OnsetCase{
            "Smpte25",
            smf("00 00 00 01 E7 28", {"00 C0 49  00 FF 51 03 03 D0 90  87 68 90 45 7F  83 74 80 45 40  00 FF 2F 00"}),
            48000},
        // 29.97 frames a second of 100 ticks: tick 3000 is 1.001 s, frame
        // 48 048, and the block nearest it starts at 48 064.
        OnsetCase{"Smpte2997", smf("00 00 00 01 E3 64", {"00 C0 49  97 38 90 45 7F  87 68 80 45 40  00 FF 2F 00"}),
                  48064}),
    [](const ::testing::TestParamInfo<OnsetCase>& c) { return std::string(c.param.name); });

// RPN 0 set to 12 semitones and a full bend up on A4: through the
// SoundFont 8191/8192 of an octave up, as written (the SoundFont's flute
// gives a little less, 1.989, in the fluidsynth program too); through the FM
// driver (the score the game made of it) 63 of the driver's 1/32-semitone
// steps, its wheel's 2 semitones at most.
TEST(MidiThroughTheSoundFont, PlaysTheFilesOwnBendRange) {
  if (!fs::exists(kTestSoundfont)) GTEST_SKIP() << kTestSoundfont << " is not installed";
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  const std::string note = "  00 90 45 7F  83 60 80 45 40  00 FF 2F 00";
  dir.write("bent.mid",
            smf("00 00 00 01 00 46", {"00 C0 49  00 B0 65 00  00 B0 64 00  00 B0 06 0C  00 E0 7F 7F" + note}));
  dir.write("plain.mid", smf("00 00 00 01 00 46", {"00 C0 49" + note}));
  const auto hz = [&](const std::string& file) {
    const Sound sound = readSound(dir.path() / file);
    return fundamentalHz(sound.channel(0, 44100 / 2, 44100), sound.rate);
  };
  for (const std::string name : {"bent", "plain"}) {
    const RunResult run = playMidi(dir, name + ".mid", name + ".wav", {"--to=2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // nothing is lost: no note of a bend range
    const RunResult fm =
        runIn(kPlayer, dir, {"--bank=bank.op2", "-q", "--to=2", "-o", name + "-fm.wav", name + ".mid"});
    ASSERT_EQ(fm.status, 0) << fm.err;
    const RunResult theirs =
        runIn("/usr/bin/fluidsynth", dir,
              {"-n", "-i", "-q", "-r", "44100", "-g", "0.2", "-F", name + "-fs.wav", kTestSoundfont, name + ".mid"});
    ASSERT_EQ(theirs.status, 0) << theirs.err;
  }
  const double ratio = hz("bent.wav") / hz("plain.wav");
  EXPECT_NEAR(ratio, std::exp2(8191.0 / 8192), 0.015);
  EXPECT_NEAR(ratio, hz("bent-fs.wav") / hz("plain-fs.wav"), 0.001);
  EXPECT_NEAR(hz("bent-fm.wav") / hz("plain-fm.wav"), std::exp2(63.0 / 32 / 12), 0.003);
}

// One second of music: a piano's A4 for 0.25 s, then, with no note
// sounding, a flute and a bend up an octave on the channel. Each loop
// starts with the channels as at the start, so the second time round the
// A4 is a piano's again, at its own pitch.
const Bytes kChangesAfterItsNote =
    smf("00 00 00 01 00 60", {"00 90 45 7F  30 80 45 40  30 C0 49  00 B0 65 00  00 B0 64 00  00 B0 06 0C"
                              "  00 E0 7F 7F  60 FF 2F 00"});

TEST(MidiThroughTheSoundFont, LoopsTwiceForTwiceTheMusicEachWithTheChannelsReset) {
  if (!fs::exists(kTestSoundfont)) GTEST_SKIP() << kTestSoundfont << " is not installed";
  TempDir dir;
  dir.write("song.mid", kChangesAfterItsNote);
  // A fade ends the output where the music ends: no tails to measure.
  for (const char* loops : {"1", "2"}) {
    const RunResult run = playMidi(dir, "song.mid", std::string("loops") + loops + ".wav",
                                   {"--sample-rate=48000", "--fade=0.1", std::string("--loops=") + loops});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const Sound once = readSound(dir.path() / "loops1.wav");
  const Sound twice = readSound(dir.path() / "loops2.wav");
  ASSERT_TRUE(once.read && twice.read);
  EXPECT_EQ(once.frames(), 48000u);
  EXPECT_EQ(twice.frames(), 96000u);
  // The first note of each pass: the same sound, from its pass's start.
  const std::vector<float> first = twice.channel(0, 0, 9600);
  const std::vector<float> second = twice.channel(0, 48000, 9600);
  const double firstHz = fundamentalHz({first.data() + 2400, 4800}, 48000);
  EXPECT_NEAR(fundamentalHz({second.data() + 2400, 4800}, 48000) / firstHz, 1.0, 0.005);
  EXPECT_NEAR(rms(second) / rms(first), 1.0, 0.05);
  const std::optional<std::size_t> start = onsetFrame(twice.channel(0, 0, 48000), 0.05);
  const std::optional<std::size_t> again = onsetFrame(twice.channel(0, 40000, 20000), 0.05);
  ASSERT_TRUE(start && again);
  EXPECT_EQ(40000 + *again, 48000 + *start);
}

// What comes before --from sets the channels up, silently: the bend range,
// the bend and the program are there when the note after --from plays,
// 0.5 s in (a block's start at 48 000 Hz), as they are for the same note
// played at once (an octave up); the note held across --from is not started.
TEST(MidiThroughTheSoundFont, FromSetsTheChannelsUpSilently) {
  if (!fs::exists(kTestSoundfont)) GTEST_SKIP() << kTestSoundfont << " is not installed";
  TempDir dir;
  const std::string setUp = "00 C0 49  00 B0 65 00  00 B0 64 00  00 B0 06 0C  00 E0 7F 7F";
  const std::string note = "90 45 7F  84 40 80 45 40  00 FF 2F 00";  // A4 for 2 s
  dir.write("song.mid", smf("00 00 00 01 00 60", {setUp + "  00 90 30 7F  81 40 80 30 40  00 " + note}));
  // The note at 1 s, rendered from 0.5 s.
  dir.write("once.mid", smf("00 00 00 01 00 60", {setUp + "  00 " + note}));
  for (const std::string name : {"song", "once"}) {
    std::vector<std::string> more{"--sample-rate=48000"};
    if (name == "song") more.push_back("--from=0.5");
    const RunResult run = playMidi(dir, name + ".mid", name + ".wav", more);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const Sound song = readSound(dir.path() / "song.wav");
  const Sound once = readSound(dir.path() / "once.wav");
  const std::optional<std::size_t> onset = onsetFrame(song.channel(0), 0.05);
  const std::optional<std::size_t> start = onsetFrame(once.channel(0), 0.05);
  ASSERT_TRUE(onset && start);
  EXPECT_EQ(*onset - *start, 24000u);
  const auto hz = [](const Sound& sound, std::size_t from) {
    return fundamentalHz(sound.channel(0, from + 24000, 48000), sound.rate);
  };
  EXPECT_NEAR(hz(song, 24000) / hz(once, 0), 1.0, 0.01);  // unbent, it would be 0.5
}

// A file's system-exclusive events are not played, and a damaged track is
// said, as the file's own notes.
TEST(MidiThroughTheSoundFont, SaysWhatItDoesNotPlay) {
  if (!fs::exists(kTestSoundfont)) GTEST_SKIP() << kTestSoundfont << " is not installed";
  TempDir dir;
  // A General MIDI reset, then a note; the track has no end.
  dir.write("reset.mid", smf("00 00 00 01 00 60", {"00 F0 05 7E 7F 09 01 F7  00 90 45 7F  60 80 45 40"}));
  const RunResult run = playMidi(dir, "reset.mid", "reset.wav");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "reset.mid: note: 1 track has no end-of-track event: it ends after its last event\n"
            "reset.mid: note: 1 system-exclusive event was skipped: the SoundFont synthesizer is sent the channel "
            "messages\n");
  EXPECT_TRUE(readSound(dir.path() / "reset.wav").read);
  const RunResult quiet = playMidi(dir, "reset.mid", "quiet.wav", {"-q"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace scorevue::testing
