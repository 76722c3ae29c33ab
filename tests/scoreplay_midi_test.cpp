// MIDI files and lumps in scoreplay: each one rendered as the score the
// game converted it to, byte for byte what scoreconv -t mus makes of it
// renders to; an archive of MIDI lumps alone rendered whole; the notes of
// what a listener hears otherwise, and of what the game would refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/player_runs.h"
#include "support/signal_measure.h"
#include "support/smf_writer.h"
#include "support/sound_reading.h"
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kConverter = SCORECONV_BINARY;

// Format 1 at 70 ticks a quarter (a MIDI tick is a MUS tick): a tempo
// track, then A4 on MIDI 0 with a 12-semitone bend range and a full bend
// up, and a drum on MIDI 9.
const Bytes kBent = smf("00 01 00 02 00 46", {"00 FF 51 03 07 A1 20  00 FF 2F 00",
                                              "00 C0 13  00 B0 65 00  00 B0 64 00  00 B0 06 0C"
                                              "  00 90 45 64  00 99 24 64  46 E0 7F 7F"
                                              "  81 0C 80 45 40  00 89 24 40  00 FF 2F 00"});
// Format 0: two notes, one after the other.
const Bytes kTwoNotes = smf("00 00 00 01 00 46", {"00 90 3C 64  46 80 3C 40  00 90 40 50  46 80 40 40  00 FF 2F 00"});

const std::string kBentNotes =
    "MIDI channel 0 bends with a pitch-bend range of 12 semitones (RPN 0); MUS bends 2 semitones at most, so its "
    "bends play narrower than written\n";

RunResult runIn(const fs::path& tool, const TempDir& dir, const std::vector<std::string>& arguments) {
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.timeoutMilliseconds = 120000;
  return runBinary(tool, arguments, setup);
}

// A sound file's samples, which are the same whatever its tags say of
// where the score came from (a lump's title and track, a file's name).
std::vector<float> samplesOf(const fs::path& path) { return readSound(path).samples; }

TEST(MidiLumps, EachRendersSampleForSampleAsItsConvertedScore) {
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  // An archive of MIDI lumps and no MUS score, as Freedoom's are.
  dir.write("music.wad", makeWad({{"D_BENT", kBent}, {"D_TWO", kTwoNotes}}));
  dir.write("two.mid", kTwoNotes);
  const RunResult whole = runIn(kPlayer, dir, {"--bank=bank.op2", "music.wad", "-o", "all"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err,
            "music.wad:D_BENT: note: " + kBentNotes +
                "music.wad:D_BENT: note: 3 control changes MUS does not have were dropped (controls 101, 100 and 6)\n");
  for (const char* lump : {"D_BENT", "D_TWO"}) {
    SCOPED_TRACE(lump);
    const std::string named = std::string("music.wad:") + lump;
    const RunResult converted = runIn(kConverter, dir, {"-q", "-t", "mus", named, "-o", std::string(lump) + ".mus"});
    ASSERT_LT(converted.status, 2) << converted.err;  // 1 with notes
    const RunResult played =
        runIn(kPlayer, dir, {"-q", "--bank=bank.op2", std::string(lump) + ".mus", "-o", std::string(lump) + ".wav"});
    ASSERT_EQ(played.status, 0) << played.err;
    const std::vector<float> fromMus = samplesOf(dir.path() / (std::string(lump) + ".wav"));
    EXPECT_GT(fromMus.size(), 0u);
    EXPECT_EQ(samplesOf(dir.path() / "all" / (std::string(lump) + ".wav")), fromMus);
    // Named as ARCHIVE:LUMP, the same.
    const RunResult one = runIn(kPlayer, dir, {"-q", "--force", "--bank=bank.op2", named, "-o", "one.wav"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(samplesOf(dir.path() / "one.wav"), fromMus);
  }
  // A bare MIDI file, the same as its lump; format 0 is nothing to say.
  const RunResult bare = runIn(kPlayer, dir, {"--bank=bank.op2", "two.mid"});
  ASSERT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(bare.err, "");
  EXPECT_EQ(samplesOf(dir.path() / "two.wav"), samplesOf(dir.path() / "D_TWO.wav"));
}

// The bend as the game played it: a wheel of 255 is 127/128 of 2 semitones
// up, 63 of the driver's 1/32-semitone steps (within the chip's frequency
// steps), where the MIDI file means 12 semitones, an octave.
TEST(MidiLumps, ABendRangeMusDoesNotHavePlaysAtTheWheelsRange) {
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  const std::string note = "  00 90 45 7F  83 60 80 45 40  00 FF 2F 00";
  dir.write("bent.mid", smf("00 00 00 01 00 46", {"00 B0 65 00  00 B0 64 00  00 B0 06 0C  00 E0 7F 7F" + note}));
  dir.write("plain.mid", smf("00 00 00 01 00 46", {note}));
  const RunResult bent = runIn(kPlayer, dir, {"--bank=bank.op2", "--to=1", "bent.mid"});
  ASSERT_EQ(bent.status, 0) << bent.err;
  EXPECT_NE(bent.err.find("bent.mid: note: " + kBentNotes), std::string::npos) << bent.err;
  const RunResult plain = runIn(kPlayer, dir, {"--bank=bank.op2", "--to=1", "plain.mid"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const auto hz = [&](const char* file) {
    const Sound sound = readSound(dir.path() / file);
    return fundamentalHz(sound.channel(0, 44100 / 5, 44100 * 3 / 5), sound.rate);
  };
  const double ratio = hz("bent.wav") / hz("plain.wav");
  EXPECT_NEAR(ratio, std::exp2(63.0 / 32 / 12), 0.003);
}

// Over 65 535 bytes as MUS, the game played nothing; the score is rendered
// all the same, and the note says so (without -q).
TEST(MidiLumps, OneTheGameRefusesIsSaidAndRendered) {
  std::string events = "00 90 3C 64";
  for (int i = 0; i < 15000; ++i) events += " 01 3C 00 01 3C 64";
  events += " 01 3C 00  00 FF 2F 00";
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  dir.write("long.mid", smf("00 00 00 01 00 60", {events}));
  const RunResult run = runIn(kPlayer, dir, {"--bank=bank.op2", "--to=1", "long.mid"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "long.mid: note: the game plays nothing for this lump: 81 882 bytes as MUS, over the 65 535 it accepts\n");
  EXPECT_TRUE(readSound(dir.path() / "long.wav").read);
  const RunResult quiet = runIn(kPlayer, dir, {"-q", "--force", "--bank=bank.op2", "--to=1", "long.mid"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace scorevue::testing
