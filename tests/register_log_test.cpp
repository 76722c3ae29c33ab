// scoreplay's register logs (-t vgm, -t dro) on hand-made scores, read
// back with the tests' own readers: each write at its exact time, the loop,
// the tags, the formats that -o's extension names, the refusals; the
// writes replayed into the emulated chip give the sound file's samples;
// the length is the music's; and Debian's adplay, which the project did
// not write, plays both logs as loud, second by second, as the sound file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chips/nuked_chip.h"
#include "opl/dmx_driver.h"
#include "opl/opl_chip.h"
#include "support/opl_recorder.h"
#include "support/player_runs.h"
#include "support/register_log_reader.h"
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tool run in a folder holding the score and the sine bank.
struct Logged {
  RunResult run;
  Bytes bytes;
};
Logged runLog(const Bytes& score, std::vector<std::string> arguments, const std::string& output) {
  TempDir dir;
  dir.write("score.mus", score);
  dir.write("bank.op2", makeTestGenmidi());
  arguments.insert(arguments.begin(), {"--bank=bank.op2", "-o", output});
  arguments.push_back("score.mus");
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.timeoutMilliseconds = 120000;
  Logged logged;
  logged.run = runBinary(kPlayer, arguments, setup);
  logged.bytes = readBytes(dir.path() / output);
  return logged;
}

// A note started on each of the first six ticks, each on a channel of its own.
Bytes noteEachTick() {
  ScoreWriter writer;
  for (int t = 0; t < 6; ++t) writer.play(t, 60 + t, 100).wait(1);
  return writer.wait(2).bytes();  // 8 ticks long
}

// The times of the key-on writes.
std::vector<std::uint64_t> keyOnTimes(const ReadLog& log) {
  std::vector<std::uint64_t> times;
  for (const LoggedWrite& w : log.writes)
    if ((w.reg & 0xFF) >= 0xB0 && (w.reg & 0xFF) <= 0xB8 && (w.value & 0x20) != 0) times.push_back(w.time);
  return times;
}

// The number of writes of the driver's set-up.
std::size_t setUpWrites(opl::OplMode mode) {
  DriverRig rig(markedBank(), mode);
  rig.driver.setUpChip();
  return rig.chip.writes.size();
}

TEST(RegisterLogs, EachWriteLiesAtItsTimeRoundedFromTheStartNeverSummedFromRoundedSteps) {
  struct Case {
    std::string format;
    std::string rate;
    std::vector<std::uint64_t> keyOns;  // worked out by hand from the tick rate
  };
  const std::vector<Case> cases = {
      // 140 ticks a second: 315 samples a tick exactly.
      {"vgm", "140", {0, 315, 630, 945, 1260, 1575}},
      // 44100 / 137 = 321.898 samples: 322, 643.8 -> 644, 965.7 -> 966, 1287.6 -> 1288, 1609.5 -> 1609
      // (five rounded steps would make 1610).
      {"vgm", "137", {0, 322, 644, 966, 1288, 1609}},
      // 1000 / 140 = 7.143 ms: 7, 14, 21, 28.6 -> 29, 35.7 -> 36 (steps of 7 would make 28 and 35).
      {"dro", "140", {0, 7, 14, 21, 29, 36}},
      {"dro", "70", {0, 14, 29, 43, 57, 71}},
  };
  for (const Case& c : cases) {
    const Logged logged = runLog(noteEachTick(), {"-t", c.format, "--rate=" + c.rate}, "out." + c.format);
    ASSERT_EQ(logged.run.status, 0) << logged.run.err;
    EXPECT_EQ(logged.run.err, "");
    const ReadLog log = c.format == "vgm" ? readVgm(logged.bytes) : readDro(logged.bytes);
    ASSERT_EQ(log.problem, "") << c.format << " " << c.rate;
    EXPECT_EQ(keyOnTimes(log), c.keyOns) << c.format << " " << c.rate;
    // Every write of the set-up at the start, before the first note's.
    EXPECT_EQ(log.writes.front().time, 0u);
  }
}

TEST(RegisterLogs, ALoopingLogHoldsOnePassThatLoopsFromJustAfterTheSetUp) {
  const Bytes score = noteEachTick();
  struct Case {
    std::vector<std::string> arguments;
    opl::OplMode mode;
  };
  for (const Case& c :
       std::vector<Case>{{{"--loops=2"}, opl::OplMode::Opl2}, {{"--loops=5", "--synth=opl3"}, opl::OplMode::Opl3}}) {
    std::vector<std::string> arguments = c.arguments;
    const Logged logged = runLog(score, arguments, "out.vgm");
    ASSERT_EQ(logged.run.status, 0) << logged.run.err;
    const ReadLog log = readVgm(logged.bytes);
    ASSERT_EQ(log.problem, "");
    ASSERT_TRUE(log.loopWrite);
    EXPECT_EQ(*log.loopWrite, setUpWrites(c.mode));
    EXPECT_EQ(log.loopTime, 0u);
    EXPECT_EQ(log.loopSamples, 8u * 315);
    EXPECT_EQ(log.totalSamples, 8u * 315);
    EXPECT_EQ(log.waited, 8u * 315);
    // The six notes once; none is released at the loop's end (the game plays on).
    EXPECT_EQ(keyOnTimes(log).size(), 6u);
    EXPECT_EQ(c.mode == opl::OplMode::Opl3 ? log.ymf262Clock : log.ym3812Clock,
              c.mode == opl::OplMode::Opl3 ? 14318180u : 3579545u);
    for (const LoggedWrite& w : log.writes)
      if ((w.reg & 0xFF) >= 0xB0 && (w.reg & 0xFF) <= 0xB8 && w.time > 0) {
        EXPECT_NE(w.value & 0x20, 0);
      }
  }
  // Once: no loop, the notes released at the end, then 3 s for their tails.
  const ReadLog once = readVgm(runLog(score, {}, "out.vgm").bytes);
  ASSERT_EQ(once.problem, "");
  EXPECT_FALSE(once.loopWrite);
  EXPECT_EQ(once.loopSamples, 0u);
  EXPECT_EQ(once.totalSamples, 8u * 315 + 3 * 44100);
  std::size_t released = 0;
  for (const LoggedWrite& w : once.writes)
    if ((w.reg & 0xFF) >= 0xB0 && (w.reg & 0xFF) <= 0xB8 && (w.value & 0x20) == 0 && w.time == 8u * 315) ++released;
  EXPECT_EQ(released, 6u);

  // A DRO log cannot loop: it holds every time round, then the tails.
  const ReadLog dro = readDro(runLog(score, {"--loops=3"}, "out.dro").bytes);
  ASSERT_EQ(dro.problem, "");
  EXPECT_EQ(keyOnTimes(dro).size(), 18u);
  EXPECT_EQ(dro.milliseconds, 171u + 3000);  // 24 ticks are 171.4 ms
  const Logged cut = runLog(score, {"--loops=3", "--from=0.1"}, "cut.dro");
  EXPECT_EQ(cut.run.status, 0) << cut.run.err;
}

TEST(RegisterLogs, TheTotalIsTheMusicsLengthAsTheSoundFileHasIt) {
  // A fade ends a sound file exactly where the music ends.
  const Bytes score = ScoreWriter().play(0, 60, 100).wait(300).release(0, 60).wait(77).bytes();
  for (const std::string rate : {"140", "137", "35"}) {
    const Played sound = play(score, {"--rate=" + rate, "--fade=0.1"});
    ASSERT_EQ(sound.run.status, 0) << sound.run.err;
    const ReadLog looping = readVgm(runLog(score, {"--rate=" + rate, "--loops=3"}, "a.vgm").bytes);
    const ReadLog once = readVgm(runLog(score, {"--rate=" + rate}, "b.vgm").bytes);
    ASSERT_EQ(looping.problem, "");
    ASSERT_EQ(once.problem, "");
    EXPECT_EQ(looping.totalSamples, sound.sound.frames()) << rate;
    EXPECT_EQ(looping.loopSamples, sound.sound.frames()) << rate;
    EXPECT_EQ(once.totalSamples, sound.sound.frames() + 3 * 44100) << rate;
    const ReadLog dro = readDro(runLog(score, {"--rate=" + rate}, "c.dro").bytes);
    ASSERT_EQ(dro.problem, "");
    const double seconds = 377.0 / std::stod(rate);
    EXPECT_EQ(dro.milliseconds, static_cast<std::uint32_t>(std::lround(seconds * 1000)) + 3000) << rate;
    EXPECT_EQ(dro.waited, dro.milliseconds);
  }
}

// A score that uses what the driver writes: instruments, volumes, pan,
// wheel, chords, releases; every event on a multiple of 7 ticks (50 ms) so
// that a DRO log's milliseconds hold its times exactly.
Bytes busyScore() {
  ScoreWriter w;
  w.instrument(1, 5).controller(1, 4, 20).play(0, 60, 127).play(1, 64, 90).wait(14);
  w.wheel(0, 160).controller(0, 3, 70).play(2, 67, 110).wait(7);
  w.release(1, 64).play(15, 38, 127).controller(2, 4, 110).wait(21);
  w.play(1, 72).wheel(0, 90).wait(35).release(0, 60).release(2, 67).wait(7);
  w.release(1, 72).play(0, 48, 120).wait(70).release(0, 48).release(15, 38);
  return w.bytes();
}

// The log's writes into a fresh chip at the chip's own rate, each at its
// frame: its time in the log's unit, rounded.
std::vector<std::int16_t> replay(const ReadLog& log, double unitsPerSecond, std::size_t frames) {
  chips::NukedChip chip;
  std::vector<std::int16_t> out(2 * frames);
  std::size_t made = 0;
  for (const LoggedWrite& w : log.writes) {
    const auto at =
        static_cast<std::size_t>(std::llround(static_cast<double>(w.time) * opl::kNativeRate / unitsPerSecond));
    if (at > made && made < frames) {
      const std::size_t until = std::min(at, frames);
      chip.generate(out.data() + 2 * made, until - made);
      made = until;
    }
    chip.write(w.reg, w.value);
  }
  if (made < frames) chip.generate(out.data() + 2 * made, frames - made);
  return out;
}

TEST(RegisterLogs, TheWritesReplayedIntoTheChipGiveTheSoundFilesSamples) {
  // At the chip's own rate the sound file, with the offset kept (--raw), holds
  // the chip's samples, bit for bit.
  const std::string chipRate = "--sample-rate=" + std::to_string(static_cast<int>(opl::kNativeRate));
  struct Case {
    std::string format;
    std::string synth;
    double unitsPerSecond;
  };
  const std::vector<Case> cases = {
      {"vgm", "opl", 44100}, {"vgm", "opl3", 44100}, {"dro", "opl", 1000}, {"dro", "opl3", 1000}};
  for (const Case& c : cases) {
    // The game's own sides on both, so that each voice reaches the same
    // output of the chip in the sound file as in the replay.
    const Played sound = play(busyScore(), {"--synth=" + c.synth, chipRate, "--raw", "--swapped-stereo"});
    ASSERT_EQ(sound.run.status, 0) << sound.run.err;
    const Logged logged = runLog(busyScore(), {"--synth=" + c.synth, "--swapped-stereo"}, "out." + c.format);
    ASSERT_EQ(logged.run.status, 0) << logged.run.err;
    const ReadLog log = c.format == "vgm" ? readVgm(logged.bytes) : readDro(logged.bytes);
    ASSERT_EQ(log.problem, "");
    const std::size_t frames = sound.sound.frames();
    ASSERT_GT(frames, static_cast<std::size_t>(opl::kNativeRate));
    const std::vector<std::int16_t> chip = replay(log, c.unitsPerSecond, frames);
    const bool mono = c.synth == "opl";  // nine voices: output A on both sides
    std::size_t differing = 0;
    double loudest = 0;
    // The sound file's last 50 ms fade out; the log holds no level to fade.
    const std::size_t unfaded = frames - opl::kNativeRate / 20;
    for (std::size_t f = 0; f < unfaded; ++f)
      for (std::size_t side = 0; side < 2; ++side) {
        const float expected = sound.sound.samples[2 * f + side] * 32768.0f;
        const std::int16_t got = chip[2 * f + (mono ? 0 : side)];
        if (static_cast<float>(got) != expected) ++differing;
        loudest = std::max(loudest, std::fabs(static_cast<double>(got)));
      }
    EXPECT_EQ(differing, 0u) << c.format << " " << c.synth;
    EXPECT_GT(loudest, 1000) << "the replay sounds";
  }
}

TEST(RegisterLogs, AnOpl3LogPutsTheSidesRightUnlessTheGamesAreAsked) {
  // The driver sends a right-panned voice to output A, as the game's did;
  // the log, like the sound file, puts it right (output B) unless
  // --swapped-stereo asks for the game's sides. Only the output bits of
  // the feedback registers differ.
  const Logged right = runLog(busyScore(), {"--synth=opl3"}, "out.vgm");
  const Logged game = runLog(busyScore(), {"--synth=opl3", "--swapped-stereo"}, "out.vgm");
  ASSERT_EQ(right.run.status, 0) << right.run.err;
  ASSERT_EQ(game.run.status, 0) << game.run.err;
  const ReadLog a = readVgm(right.bytes);
  const ReadLog b = readVgm(game.bytes);
  ASSERT_EQ(a.writes.size(), b.writes.size());
  std::size_t exchanged = 0;
  for (std::size_t i = 0; i < a.writes.size(); ++i) {
    LoggedWrite expected = b.writes[i];
    const unsigned low = expected.reg & 0xFF;
    if (low >= 0xC0 && low <= 0xC8) {
      const std::uint8_t sides = expected.value & 0x30;
      const std::uint8_t swapped = static_cast<std::uint8_t>(((sides & 0x10) << 1) | ((sides & 0x20) >> 1));
      expected.value = static_cast<std::uint8_t>((expected.value & ~0x30) | swapped);
      if (sides == 0x10 || sides == 0x20) ++exchanged;
    }
    EXPECT_EQ(a.writes[i], expected) << "write " << i;
  }
  EXPECT_GT(exchanged, 0u) << "the score pans a voice to one side";
}

TEST(RegisterLogs, TheGd3TagNamesTheScoreTheArchiveAndThePlayer) {
  TempDir dir;
  dir.write("Game.WAD", makeWad({{"D_RUNNIN", noteEachTick()}, {"GENMIDI", makeTestGenmidi()}}));
  dir.write("song.mus", noteEachTick());
  dir.write("bank.op2", makeTestGenmidi());
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult archive = runBinary(kPlayer, {"-t", "vgm", "-o", "logs", "Game.WAD"}, setup);
  ASSERT_EQ(archive.status, 0) << archive.err;
  const ReadLog fromArchive = readVgm(readBytes(dir.path() / "logs/D_RUNNIN.vgm"));
  ASSERT_EQ(fromArchive.problem, "");
  EXPECT_EQ(fromArchive.tags[0], u"D_RUNNIN");
  EXPECT_EQ(fromArchive.tags[2], u"Game.WAD");
  EXPECT_EQ(fromArchive.tags[9].substr(0, 10), u"scoreplay ");
  EXPECT_EQ(fromArchive.tags[10], u"the DMX music driver, doom-1.9, music volume 120, 140 ticks a second");
  for (const std::size_t unused : {1u, 3u, 4u, 5u, 6u, 7u, 8u}) EXPECT_EQ(fromArchive.tags[unused], u"");

  const RunResult file = runBinary(kPlayer, {"--bank=bank.op2", "-o", "song.VGM", "song.mus"}, setup);
  ASSERT_EQ(file.status, 0) << file.err;
  const ReadLog fromFile = readVgm(readBytes(dir.path() / "song.VGM"));
  ASSERT_EQ(fromFile.problem, "");
  EXPECT_EQ(fromFile.tags[0], u"song");
  EXPECT_EQ(fromFile.tags[2], u"");
}

TEST(RegisterLogs, TheFormatComesFromTOrTheExtensionAndGoesToStandardOutputToo) {
  TempDir dir;
  dir.write("score.mus", noteEachTick());
  dir.write("bank.op2", makeTestGenmidi());
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--bank=bank.op2");
    arguments.push_back("score.mus");
    return runBinary(kPlayer, arguments, setup);
  };
  ASSERT_EQ(run({"-o", "a.Dro"}).status, 0);
  EXPECT_EQ(readDro(readBytes(dir.path() / "a.Dro")).problem, "");
  ASSERT_EQ(run({"-t", "dro", "-o", "folder/"}).status, 0);
  EXPECT_EQ(readDro(readBytes(dir.path() / "folder/score.dro")).problem, "");
  ASSERT_EQ(run({"-t", "vgm", "-o", "b.vgm"}).status, 0);
  EXPECT_EQ(readVgm(readBytes(dir.path() / "b.vgm")).problem, "");
  // A -t that is not the extension's format is bad usage, and nothing is written.
  const RunResult clash = run({"-t", "vgm", "-o", "b.wav"});
  EXPECT_EQ(clash.status, 3);
  EXPECT_EQ(clash.err.substr(0, clash.err.find('\n')), "scoreplay: -o b.wav names a wav file, and -t asks for vgm");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.wav"));
  const RunResult out = run({"-t", "vgm", "-o", "-"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(Bytes(out.out.begin(), out.out.end()), readBytes(dir.path() / "b.vgm"));
  // An output that exists is kept without --force.
  const RunResult again = run({"-o", "a.Dro"});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, "score.mus: error: a.Dro exists (use --force to overwrite it)\n");
}

TEST(RegisterLogs, OptionsALogCannotHonourAreRefused) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"-t", "vgm", "--synth=soundfont"},
       "a VGM log holds the FM driver's register writes: it goes with --synth=opl or opl3"},
      {{"-o", "x.dro", "--fade=2"}, "--fade is for sound files: a DRO log has no level to fade"},
      {{"-t", "vgm", "--sample-rate=48000"},
       "--sample-rate is for sound files: a VGM log counts in samples of 1/44100 s"},
      {{"-t", "dro", "--sample-rate=22050"}, "--sample-rate is for sound files: a DRO log counts in milliseconds"},
      {{"-t", "vgm", "--loops=2", "--from=1"},
       "--from and --to go with --loops=1 in a VGM log: with more loops it holds the whole score once"},
      {{"-o", "x.VGM", "--loops=3", "--to=1"},
       "--from and --to go with --loops=1 in a VGM log: with more loops it holds the whole score once"},
      // A log holds what the driver wrote, before any chip: the chip's own
      // options would change nothing in it.
      {{"-t", "vgm", "--raw"}, "--raw is for sound files: a VGM log holds the driver's writes, not a chip's sound"},
      {{"-o", "x.dro", "--emulator=mame"},
       "--emulator is for sound files: a DRO log holds the driver's writes, not a chip's sound"},
      {{"-t", "dro", "--emulator=nuked", "--raw"},
       "--emulator is for sound files: a DRO log holds the driver's writes, not a chip's sound"},
  };
  for (const Case& c : cases) {
    const Logged logged = runLog(noteEachTick(), c.arguments, "x.vgm");
    EXPECT_EQ(logged.run.status, 3);
    EXPECT_EQ(logged.run.err, "scoreplay: " + c.message + "\nTry 'scoreplay --help' for more information.\n");
    EXPECT_TRUE(logged.bytes.empty());
  }
}

// A log is the music's as a sound file is: nothing to log is status 1 with
// its note and no file, and an event on a channel the header does not name
// is told of once, as it is for a sound file.
TEST(RegisterLogs, ALogSaysWhatASoundFileSaysOfItsScore) {
  struct Case {
    std::string format;
    std::vector<std::string> arguments;
    Bytes score;
    int status;
    std::string err;
    bool written;
  };
  ScoreWriter outside;
  outside.play(0, 60, 100).play(1, 64, 100).wait(140).release(0, 60).release(1, 64).play(1, 67).wait(70);
  Bytes oneNamed = outside.bytes();
  oneNamed[8] = 1;  // one primary channel: channel 1 plays as percussion
  oneNamed[10] = 0;
  const std::string outsideNote =
      "score.mus: note: channel 1 is outside the header's 1 primary channel and plays as percussion, as the game "
      "played it; --all-channels plays it as written\n";
  const std::string nothing = "score.mus: note: nothing to render: --from is past the end of the music\n";
  const std::vector<Case> cases = {
      {"vgm", {"--from=1"}, noteEachTick(), 1, nothing, false},  // 8 ticks: 57 ms long
      {"dro", {"--from=0.058"}, noteEachTick(), 1, nothing, false},
      {"vgm", {"-q", "--from=2"}, noteEachTick(), 1, nothing, false},  // the reason for the status, kept
      {"vgm", {}, oneNamed, 0, outsideNote, true},
      {"dro", {}, oneNamed, 0, outsideNote, true},
      {"vgm", {"--all-channels"}, oneNamed, 0, "", true},
      {"dro", {"-q"}, oneNamed, 0, "", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), {"-t", c.format});
    const Logged logged = runLog(c.score, arguments, "out." + c.format);
    const std::string which = c.format + " with " + std::to_string(c.arguments.size()) + " options";
    EXPECT_EQ(logged.run.status, c.status) << which;
    EXPECT_EQ(logged.run.err, c.err) << which;
    EXPECT_EQ(!logged.bytes.empty(), c.written) << which;
  }
}

// The RMS of the middle 0.6 s of each second of one side, in dBFS (-200
// for silence). adplay plays each change up to 0.1 s from its time (its
// first note starts 10 ms late and the next ones some 90 ms early, as
// measured on both logs), so the 0.2 s round each second's start are left
// out; the score changes its loudness only there.
std::vector<double> secondLevels(const Sound& sound) {
  std::vector<double> levels;
  const auto rate = static_cast<std::size_t>(sound.rate);
  const std::size_t margin = rate / 5;
  for (std::size_t from = 0; from + rate <= sound.frames(); from += rate) {
    const double level = rms(sound.channel(0, from + margin, rate - 2 * margin));
    levels.push_back(level > 0 ? 20 * std::log10(level) : -200);
  }
  return levels;
}

TEST(RegisterLogs, AdplayPlaysBothLogsAsLoudAsTheSoundFileSecondBySecond) {
  if (std::system("adplay --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "adplay is not installed";
  // Six seconds, louder and quieter by turns: the levels span 33 dB.
  ScoreWriter w;
  const int volumes[] = {127, 40, 100, 20, 127, 70};
  for (int second = 0; second < 6; ++second)
    w.play(0, 57 + second, volumes[second])
        .play(1, 64, volumes[second])
        .wait(140)
        .release(0, 57 + second)
        .release(1, 64);
  const Bytes score = w.bytes();
  TempDir dir;
  dir.write("score.mus", score);
  dir.write("bank.op2", makeTestGenmidi());
  RunSetup setup;
  setup.workingDirectory = dir.path();
  ASSERT_EQ(runBinary(kPlayer, {"--bank=bank.op2", "-o", "sound.wav", "score.mus"}, setup).status, 0);
  ASSERT_EQ(runBinary(kPlayer, {"--bank=bank.op2", "-o", "log.vgm", "score.mus"}, setup).status, 0);
  ASSERT_EQ(runBinary(kPlayer, {"--bank=bank.op2", "-o", "log.dro", "score.mus"}, setup).status, 0);
  const std::vector<double> expected = secondLevels(readSound(dir.path() / "sound.wav"));
  ASSERT_GE(expected.size(), 6u);
  for (const std::string log : {"log.vgm", "log.dro"}) {
    const RunResult adplay = runBinary(
        "/usr/bin/adplay",
        {"-O", "disk", "-d", log + ".wav", "-e", "nuked", "--stereo", "--16bit", "-f", "44100", "-o", "-q", log},
        setup);
    ASSERT_EQ(adplay.status, 0) << adplay.err;
    const Sound played = readSound(dir.path() / (log + ".wav"));
    ASSERT_TRUE(played.read);
    ASSERT_EQ(played.rate, 44100);
    const std::vector<double> levels = secondLevels(played);
    ASSERT_GE(levels.size(), 6u) << log;
    // Measured within 0.05 dB (the same core at the same rate; the chip's
    // phases differ by where the player started it); a write lost, late
    // or of the wrong level moves a second by decibels (the one chip
    // level step, 0.75 dB, is the least a volume can change).
    for (std::size_t s = 0; s < 6; ++s) EXPECT_NEAR(levels[s], expected[s], 0.2) << log << " second " << s;
  }
}

}  // namespace
}  // namespace scorevue::testing
