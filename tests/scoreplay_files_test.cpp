// scoreplay's outputs: WAV and FLAC files and standard output read back
// with libsndfile, loops and the fade, where the bank comes from, and what
// goes wrong: statuses and messages, with nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/player_runs.h"
#include "support/signal_measure.h"
#ifdef SCOREVUE_HAVE_LIBZIP
#include "support/zip_writer.h"
#endif
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

// Returns the file's bytes unchanged, opened in binary mode. A file that cannot be opened gives an
// empty vector rather than an error, so a comparison with known contents still fails.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The second argument is a default-made iterator, which stands for the end of the stream.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The cases share one folder and leave their files in it. The standard output check after the loop
// depends on that: it compares with the score.wav which the case without options wrote.
TEST(Output, FlacWavAndStandardOutputReadBackWithTheirRatesAndFormats) {
  TempDir dir;
  dir.write("score.mus", heldNote(0, 60));
  dir.write("bank.op2", makeTestGenmidi());
  RunSetup setup;
  setup.workingDirectory = dir.path();
  struct Case {
    // Options only: the loop puts the bank before them and the score after them, so -o stays next
    // to its value.
    std::vector<std::string> arguments;
    std::string file;
    // libsndfile's container and sample encoding in one value, compared whole, so a FLAC or WAV
    // file with other than 16-bit samples fails.
    int format;
    int rate;
  };
  // Between them the cases choose the format by extension (upper case too), by -t with a folder
  // that does not exist yet, and by default. 8000 is the lowest rate the player accepts. The case
  // without arguments shows the default name, the score's own with .wav, in the working folder.
  const std::vector<Case> cases = {
      {{"-o", "a.flac"}, "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
      {{"-o", "b.WAV", "--sample-rate=48000"}, "b.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000},
      {{"-t", "flac", "-o", "sub/"}, "sub/score.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
      {{"--sample-rate=8000", "-o", "low.wav"}, "low.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000},
      {{}, "score.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "--bank=bank.op2");
    arguments.push_back("score.mus");
    const RunResult run = runBinary(kPlayer, arguments, setup);
    // An ASSERT leaves the whole test, so the later cases do not run after a failed one; the file
    // name in the message tells which it was.
    ASSERT_EQ(run.status, 0) << c.file << ": " << run.err;
    EXPECT_EQ(run.err, "");
    const Sound sound = readSound(dir.path() / c.file);
    ASSERT_TRUE(sound.read) << c.file;
    EXPECT_EQ(sound.format, c.format) << c.file;
    EXPECT_EQ(sound.rate, c.rate) << c.file;
    EXPECT_EQ(sound.channels, 2) << c.file;
    // The note's 1.5 s, and a short tail.
    EXPECT_GE(sound.frames(), static_cast<std::size_t>(c.rate) * 3 / 2) << c.file;
    // At 44100 Hz the bounds are 66150 and 70560 frames, at 8000 Hz 12000 and 12800: the tail may
    // last less than 0.1 s at either rate. Multiplying before dividing keeps the integer
    // arithmetic exact.
    EXPECT_LT(sound.frames(), static_cast<std::size_t>(c.rate) * 8 / 5) << c.file;
  }
  // Standard output, here a pipe: the whole WAV file comes out, the same
  // as the file.
  const RunResult run = runBinary(kPlayer, {"--bank=bank.op2", "-o", "-", "score.mus"}, setup);
  ASSERT_EQ(run.status, 0) << run.err;
  // readSound takes a path, so the captured bytes go through a file first. Any text mixed into
  // standard output would end up in it and spoil the WAV data.
  dir.write("piped.wav", std::vector<std::uint8_t>(run.out.begin(), run.out.end()));
  const Sound piped = readSound(dir.path() / "piped.wav");
  ASSERT_TRUE(piped.read);
  EXPECT_EQ(piped.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // Both runs use the same bank, score and default rate, so the decoded samples must match
  // exactly, not just nearly.
  EXPECT_EQ(piped.samples, readSound(dir.path() / "score.wav").samples);
  // No hidden temporary file is left anywhere.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// -o as a user names it: the extension decides the format (.wav or
// .flac, any case), any other is a usage error, several scores into one
// file too, an archive is never replaced by a rendering, and a terminal
// is not written to. Nothing is written after any of these.
TEST(Target, TheOutputNamedIsWhatIsWritten) {
  // The folder starts with exactly four files, and each refused run must leave those four and no
  // more. As the cases share it, a stray file from one case also fails the cases after it.
  TempDir dir;
  dir.write("score.mus", heldNote(0, 60));
  dir.write("other.mus", heldNote(1, 64));
  dir.write("bank.op2", makeTestGenmidi());
  // Kept in memory as well, to compare with archive.wav after every case.
  const std::vector<std::uint8_t> wad = makeWad({{"D_ONE", heldNote(0, 60)}});
  dir.write("archive.wav", wad);  // a WAD archive with a sound file's name
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const std::string help = "Try 'scoreplay --help' for more information.\n";
  // Two kinds of refusal: status 3 for a command line that cannot be carried out, with the help
  // line after the message, and status 2 for an output the player will not touch. The last two
  // cases pass -f, so it is not the usual refusal to overwrite that stops them but the archive
  // itself, recognised although its name ends in .wav.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {{"score.mus", "-o", "x.mp3"},
       3,
       "scoreplay: -o x.mp3: .mp3 is none of the extensions written (.wav, .flac, .ogg, .oga, .opus, .vgm or .dro); a "
       "folder's name may end in /\n" +
           help},
      {{"score.mus", "-o", "x.mid"},
       3,
       "scoreplay: -o x.mid: .mid is none of the extensions written (.wav, .flac, .ogg, .oga, .opus, .vgm or .dro); a "
       "folder's name may end in /\n" +
           help},
      {{"-t", "flac", "score.mus", "-o", "x.wav"},
       3,
       "scoreplay: -o x.wav names a wav file, and -t asks for flac\n" + help},
      {{"score.mus", "other.mus", "-o", "both.flac"},
       3,
       "scoreplay: -o both.flac is one file, and 2 scores are to be written: name a folder for them\n" + help},
      {{"-f", "score.mus", "-o", "archive.wav"},
       2,
       "score.mus: error: archive.wav is a WAD archive, which a score never replaces (--force or not)\n"},
      {{"-f", "score.mus", "-o", "archive.wav:D_ONE"},
       2,
       "score.mus: error: -o archive.wav:D_ONE names a member of archive.wav, a WAD archive, which this tool does not "
       "write into\n"},
  };
  for (const Case& c : cases) {
    // The arguments joined with spaces, so that a failure in the loop shows which command line it
    // belongs to.
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "--bank=bank.op2");
    const RunResult run = runBinary(kPlayer, arguments, setup);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      files.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared with a sorted list.
    std::sort(files.begin(), files.end());
    // The listing includes hidden names, so a temporary file left behind fails here too.
    EXPECT_EQ(files, (std::vector<std::string>{"archive.wav", "bank.op2", "other.mus", "score.mus"}));
    // The list of names would not show an archive changed in place; its bytes do.
    EXPECT_EQ(readBytes(dir.path() / "archive.wav"), wad);
  }
  // An upper-case extension names its format too.
  const RunResult flac = runBinary(kPlayer, {"--bank=bank.op2", "score.mus", "-o", "LOUD.FLAC"}, setup);
  // This run succeeds and adds a file, so it has to come after the loop, whose cases expect the
  // first four files alone.
  ASSERT_EQ(flac.status, 0) << flac.err;
  const Sound sound = readSound(dir.path() / "LOUD.FLAC");
  ASSERT_TRUE(sound.read);
  EXPECT_EQ(sound.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);

  // Standard output on a terminal is refused, and nothing reaches it.
  int master = -1;
  // A pseudo-terminal pair: what a program writes to the slave can be read from the master.
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  RunSetup terminal = setup;
  // The child's standard output is opened by the slave's device name, so the player finds a real
  // terminal there and not the pipe of the other runs.
  terminal.stdoutPath = ::ttyname(slave);
  const RunResult refused = runBinary(kPlayer, {"--bank=bank.op2", "score.mus", "-o", "-"}, terminal);
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err,
            "scoreplay: standard output is a terminal, and binary output is not written to one: redirect it to a "
            "file or a pipe, or name a file with -o\n" +
                help);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  // The master was made non-blocking so that a read with nothing waiting returns -1 at once
  // instead of hanging the test. The slave is still open at this point, so the -1 means that no
  // byte arrived, not that the other end was closed.
  char byte = 0;
  EXPECT_EQ(::read(master, &byte, 1), -1);
  ::close(slave);
  ::close(master);
}

// One loop of the held note is 1.5 s, or 66150 frames. Two more loops must add exactly 132300
// frames, which holds only if the tail is rendered once, after the last loop. With a fade there is
// no tail at all: three loops give 198450 frames.
TEST(Output, LoopsRepeatTheScoreAndAFadeEndsItInSilence) {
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
  // The last 441 frames are 10 ms, by when the fade has all but reached zero. The frame count
  // asserted just before keeps this subtraction from wrapping below zero.
  EXPECT_LT(rms(faded.sound.channel(0, faded.sound.frames() - 441)), 0.002);
  // A tenth of a second from 3.0 s, the start of the third loop. The one-second fade ends at 4.5
  // s, so the note must still be loud here; an output silent throughout would pass the check above
  // but not this one.
  EXPECT_GT(rms(faded.sound.channel(0, 44100 * 3, 4410)), 0.05);
}

// One command line that must fail, with everything it says. Each case runs in a fresh folder that
// holds the same set of files.
struct Failure {
  const char* name;
  std::vector<std::string> arguments;  // before score.mus
  // 3 is a usage error, 2 a file or bank that cannot be used or written, and 1 a run with nothing
  // to render.
  int status;
  std::string err;  // the whole standard error
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of Failure.
// Without it a failed case would be printed as raw bytes.
void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

// Holds no state; it only ties the parameter type to the suite's name.
class Failures : public ::testing::TestWithParam<Failure> {};

// Writes every file a case may name, whether the case uses it or not, then runs the player once
// and compares status and standard error whole. Extra output, such as a second message, therefore
// fails as well.
TEST_P(Failures, SayWhatIsWrongAndWriteNothing) {
  const Failure& c = GetParam();
  TempDir dir;
  dir.write("score.mus", heldNote(0, 60));
  std::vector<std::uint8_t> bank = makeTestGenmidi();
  dir.write("bank.op2", bank);
  // Cuts the bank short but leaves its header in place, so the player gets past the header check
  // and finds too few records.
  bank.resize(5000);
  dir.write("short.op2", bank);
  // nohead.op2 is the short bank with its first byte changed, so it has both faults. Its case
  // expects the message about the header, which therefore has to be checked before the size.
  bank[0] = '?';
  dir.write("nohead.op2", bank);
  dir.write("empty.wad", makeWad({{"D_ONE", heldNote(0, 60)}}));
  // A single byte, so that the size check at the end shows whether any run replaced or emptied it.
  dir.write("exists.wav", {'x'});
  std::vector<std::string> arguments = c.arguments;
  // The score comes last, so in the InputIsOutput case score.mus stands twice: as the value of -o
  // and as the input.
  arguments.push_back("score.mus");
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runBinary(kPlayer, arguments, setup);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  // The names the player would choose itself without -o: score.wav by default and score.dro with
  // -t dro.
  for (const char* output : {"score.wav", "score.dro"}) EXPECT_FALSE(std::filesystem::exists(dir.path() / output));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "exists.wav"), 1u);
}

// The usage errors name no bank, yet expect only their own message: they have to be found before
// any bank is looked for. /dev/full is the Linux device on which every write fails for lack of
// space. The time 1.501 lies just 1 ms past the end of the score, and 0:02 is two seconds written
// as minutes and seconds. A case's name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores only.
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
                "scoreplay: error: none.sf2: No such file or directory\n"},
        Failure{"NoSoundfont",
                {"--synth=soundfont", "--soundfont=bank.op2"},
                2,
                "scoreplay: error: bank.op2: not a SoundFont (no RIFF sfbk header)\n"},
        Failure{"FullDisk",
                {"--bank=bank.op2", "-o", "/dev/full"},
                2,
                "score.mus: error: cannot write /dev/full: No space left on device\n"},
        Failure{"OutputExists",
                {"--bank=bank.op2", "-o", "exists.wav"},
                2,
                "score.mus: error: exists.wav exists (use --force to overwrite it)\n"},
        Failure{"InputIsOutput",
                {"--bank=bank.op2", "-f", "-o", "score.mus"},
                2,
                "score.mus: error: score.mus is the input\n"},
        Failure{"UnknownSynth",
                {"--synth=sb16"},
                3,
                "scoreplay: unknown synth 'sb16' (opl, opl3 or soundfont)\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"UnknownDriver",
                {"--driver=doom3"},
                3,
                "scoreplay: unknown driver version 'doom3' (doom-1.9, doom1-1.666, doom2-1.666, heretic, hexen or "
                "strife)\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"DriverNamesAreLowerCase",
                {"--driver=Heretic"},
                3,
                "scoreplay: unknown driver version 'Heretic' (doom-1.9, doom1-1.666, doom2-1.666, heretic, hexen or "
                "strife)\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"MusicVolumeAbove127",
                {"--music-volume=128"},
                3,
                "scoreplay: --music-volume wants a number from 0 to 127, not '128'\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"MusicVolumeBelowZero",
                {"--music-volume=-1"},
                3,
                "scoreplay: --music-volume wants a number from 0 to 127, not '-1'\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"NoChips",
                {"--chips=0"},
                3,
                "scoreplay: --chips wants a number from 1 to 6, not '0'\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"SevenChips",
                {"--chips", "7"},
                3,
                "scoreplay: --chips wants a number from 1 to 6, not '7'\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"ChipsWithSoundfont",
                {"--chips=2", "--synth=soundfont"},
                3,
                "scoreplay: --chips is for the FM synths (--synth=opl or opl3)\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"FirstOfTheFmOptionsWithSoundfont",
                {"--synth=soundfont", "--music-volume=100", "--driver=hexen"},
                3,
                "scoreplay: --music-volume is for the FM synths (--synth=opl or opl3)\n"
                "Try 'scoreplay --help' for more information.\n"},
        // The chip's own options do nothing through a SoundFont: refused,
        // not ignored.
        Failure{"EmulatorWithSoundfont",
                {"--synth=soundfont", "--emulator=mame"},
                3,
                "scoreplay: --emulator is for the FM synths (--synth=opl or opl3)\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"RawWithSoundfont",
                {"--raw", "--synth=soundfont"},
                3,
                "scoreplay: --raw is for the FM synths (--synth=opl or opl3)\n"
                "Try 'scoreplay --help' for more information.\n"},
        Failure{"SwappedStereoWithSoundfont",
                {"--synth=soundfont", "--swapped-stereo"},
                3,
                "scoreplay: --swapped-stereo is for the FM synths (--synth=opl or opl3)\n"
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
        // score.mus holds its note for 1.5 s. The note is why the status
        // is 1, so -q keeps it; an existing output is left as it was.
        Failure{"FromPastTheEnd",
                {"--bank=bank.op2", "--from=1.501"},
                1,
                "score.mus: note: nothing to render: --from is past the end of the music\n"},
        Failure{"FromPastTheEndQuietOverAFile",
                {"--bank=bank.op2", "-q", "-f", "-o", "exists.wav", "--from=0:02"},
                1,
                "score.mus: note: nothing to render: --from is past the end of the music\n"},
        // A register log as well: no log, and the same note.
        Failure{"LogFromPastTheEnd",
                {"--bank=bank.op2", "-t", "dro", "--from=1.501"},
                1,
                "score.mus: note: nothing to render: --from is past the end of the music\n"},
        Failure{"BankWithSoundfont",
                {"--synth=soundfont", "--bank=bank.op2"},
                3,
                "scoreplay: --bank is for the FM synths (--synth=opl or opl3)\n"
                "Try 'scoreplay --help' for more information.\n"}),
    [](const ::testing::TestParamInfo<Failure>& param) { return std::string(param.param.name); });

// Nothing to render writes nothing to standard output either, and among
// scores rendered it makes the status 1 alone.
TEST(Output, NothingToRenderIsStatusOneWithNothingWritten) {
  // With --from=2 one score is already over and the other has a second left, so the same option
  // covers both outcomes.
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  dir.write("short.mus", heldNote(0, 60));                                                     // 1.5 s
  // A score runs at 140 ticks a second, so 420 ticks hold the note for 3 s.
  dir.write("long.mus", ScoreWriter().play(0, 60, 100).wait(140 * 3).release(0, 60).bytes());  // 3 s
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const std::string note = "short.mus: note: nothing to render: --from is past the end of the music\n";
  // Standard output must stay wholly empty: even a WAV header without samples would fail the check
  // below.
  const RunResult piped = runBinary(kPlayer, {"--bank=bank.op2", "--from=2", "-o", "-", "short.mus"}, setup);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, note);
  EXPECT_EQ(piped.out, "");
  // Two scores go to one -o, so out is a folder. The score that is rendered does not bring the
  // status back to 0.
  const RunResult both =
      runBinary(kPlayer, {"--bank=bank.op2", "--from=2", "-o", "out", "short.mus", "long.mus"}, setup);
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err, note);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out/short.wav"));
  const Sound rest = readSound(dir.path() / "out/long.wav");
  ASSERT_TRUE(rest.read);
  // 3 s less the 2 s skipped leaves 1 s, 44100 frames; the tail can only add to them.
  EXPECT_GE(rest.frames(), 44100u);  // the last second, and its tail
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// The size comes from 1.5 s of 44100 frames of 4 bytes, 264600 bytes before the header and tail,
// so the limit is met well inside the samples.
TEST(Pipes, AWriteThatFailsHalfwayLeavesNoFile) {
  // The disk fills (a file size limit) after 100 KiB of a 260 KiB WAV file.
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  dir.write("score.mus", heldNote(0, 60));
  RunSetup setup;
  setup.workingDirectory = dir.path();
  // Must stay below the size of the finished file, or the write would succeed and the test show
  // nothing.
  setup.fileSizeLimit = 100 * 1024;
  const RunResult run = runBinary(kPlayer, {"--bank=bank.op2", "-o", "out.wav", "score.mus"}, setup);
  EXPECT_EQ(run.status, 2);
  // "File too large" is the system's own text for a write past the size limit. The player has to
  // report it and exit with 2, not be ended by a signal.
  EXPECT_EQ(run.err, "score.mus: error: cannot write out.wav: File too large\n");
  // Hidden files are listed too, so a half-written temporary file is caught as well as a
  // half-written out.wav.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_TRUE(entry.path().filename() == "bank.op2" || entry.path().filename() == "score.mus") << entry.path();
}

TEST(Pipes, AScoreOnAPipeIsReadOnlyAsFarAsItCanBePlayed) {
  // A pipe that would go on for ever is refused at 64 MiB, not read until
  // memory runs out.
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  RunSetup setup;
  setup.workingDirectory = dir.path();
  // The first four bytes are the signature of a MUS score, so the input cannot be turned away at
  // once as an unknown format.
  std::vector<unsigned char> endless = {'M', 'U', 'S', 0x1A};
  // 4096 bytes more than 64 MiB, 67112960 in all, filled up with zeros. That is enough to cross
  // the limit without a stream that really never ends.
  endless.resize((64u << 20) + 4096, 0);
  setup.stdinPieces = {endless};
  const RunResult run = runBinary(kPlayer, {"--bank=bank.op2", "-"}, setup);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "<stdin>: error: more than 64 MiB on a pipe: too large to play\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "stdin.wav"));
}

// A bank in a WAD whose other lumps are scores; a WAD without one; and a
// Freedoom IWAD holding just a bank, in a folder of its own.
void writeBankWads(const TempDir& dir) {
  // Its bank plays every record at note 44, 207.48 Hz.
  const std::vector<std::uint8_t> bank = makeTestGenmidi([](std::size_t, opl::Instrument& i) { makeFixed(i, 44); });
  // The bank lies between the two scores, so D_ONE gets it only if the whole archive is searched
  // and not just the lumps before the score.
  dir.write("game.wad", makeWad({{"D_ONE", heldNote(0, 60)}, {"GENMIDI", bank}, {"D_TWO", heldNote(0, 64)}}));
  dir.write("nobank.wad", makeWad({{"D_THREE", heldNote(0, 67)}}));
  // Apart from the other archives, so that the player is led to this bank by DOOMWADDIR and not by
  // the working folder.
  std::filesystem::create_directory(dir.path() / "wads");
  // Its bank plays every record at note 32, 103.74 Hz, as no other does.
  const std::vector<std::uint8_t> fixed = makeTestGenmidi([](std::size_t, opl::Instrument& i) { makeFixed(i, 32); });
  dir.write("wads/freedoom2.wad", makeWad({{"GENMIDI", fixed}}));
}

// Every bank here forces one fixed pitch whatever key the score plays, so the pitch heard tells
// which bank was used.
TEST(Banks, AnArchivesOwnBankPlaysItsScoresAndDoomWadDirIsTheFallback) {
  TempDir dir;
  writeBankWads(dir);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runBinary(kPlayer, {"-o", "music", "game.wad"}, setup);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "game.wad: note: instrument bank game.wad:GENMIDI\n");
  for (const char* name : {"music/D_ONE.wav", "music/D_TWO.wav"}) {
    const Sound sound = readSound(dir.path() / name);
    ASSERT_TRUE(sound.read) << name;
    // Skips the first 0.2 s, where the note starts, and measures the next full second, which ends
    // at 1.2 s, before the release at 1.5 s. F-number 547 in block 3 is the 207.48 Hz of the
    // archive's own bank.
    EXPECT_NEAR(fundamentalHz(sound.channel(0, 8820, 44100), 44100), registerHz(547, 3), 0.2) << name;
  }
  const std::string wads = (dir.path() / "wads").string();
  // env sets the variable for this one child and leaves the test's own environment alone. The
  // score is named as archive:lump, and its archive has no bank.
  const RunResult fallback =
      runBinary("/usr/bin/env", {"DOOMWADDIR=" + wads, kPlayer.string(), "nobank.wad:D_THREE"}, setup);
  ASSERT_EQ(fallback.status, 0) << fallback.err;
  const std::vector<float> played = readSound(dir.path() / "D_THREE.wav").channel(0, 8820, 44100);
  // One block lower halves the frequency, to 103.74 Hz: the bank in wads/freedoom2.wad.
  EXPECT_NEAR(fundamentalHz(played, 44100), registerHz(547, 2), 0.1);
}

#ifdef SCOREVUE_HAVE_LIBZIP
// The same archive serves in both ways: as the home of a score, where its bank is found unasked,
// and as the value of --bank for a score outside it. The lower-case name with an extension must
// count as the GENMIDI lump.
TEST(Banks, APk3sGenmidiLumpPlaysItsScoresAndServesAsBank) {
  // The bank (every record at note 32, 103.74 Hz) as genmidi.lmp, a score in a folder.
  TempDir dir;
  const std::vector<std::uint8_t> fixed = makeTestGenmidi([](std::size_t, opl::Instrument& i) { makeFixed(i, 32); });
  dir.write("mod.pk3", makeZip({{"genmidi.lmp", fixed, true}, {"music/d_test.mus", heldNote(0, 60), true}}));
  dir.write("loose.mus", heldNote(0, 60));
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult whole = runBinary(kPlayer, {"-o", "out", "mod.pk3"}, setup);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const RunResult named = runBinary(kPlayer, {"--bank=mod.pk3", "loose.mus"}, setup);
  ASSERT_EQ(named.status, 0) << named.err;
  // The member's folder, music, is not repeated under out. Both scores hold key 60, so 103.74 Hz
  // can only come from the bank's fixed note.
  for (const char* name : {"out/d_test.wav", "loose.wav"}) {
    const std::vector<float> played = readSound(dir.path() / name).channel(0, 8820, 44100);
    EXPECT_NEAR(fundamentalHz(played, 44100), registerHz(547, 2), 0.1) << name;
  }
}

// The order of search under test is the nested WAD's own bank, then that of the PK3 around it,
// then the installed one.
TEST(Banks, TheNearestBankPlaysAndIsSaidOncePerArchive) {
  // Three banks, each playing every record at a pitch of its own: the
  // PK3's (note 32), a nested WAD's own (note 44) and the installed one
  // (note 56). One nested WAD holds a bank, the other none.
  TempDir dir;
  // The record's index is ignored, so all instruments sound at the same note and it does not
  // matter which one a score picks.
  const auto fixedAt = [](std::uint8_t note) {
    return makeTestGenmidi([note](std::size_t, opl::Instrument& i) { makeFixed(i, note); });
  };
  // Two scores in one WAD, so that a note printed for each score instead of each archive would
  // show up twice.
  const std::vector<std::uint8_t> plain = makeWad({{"D_PLAIN", heldNote(0, 60)}, {"D_PLAIN2", heldNote(0, 62)}});
  const std::vector<std::uint8_t> own = makeWad({{"GENMIDI", fixedAt(44)}, {"D_OWN", heldNote(0, 60)}});
  dir.write("mod.pk3", makeZip({{"genmidi.lmp", fixedAt(32), true},
                                {"maps/plain.wad", plain, false},
                                {"maps/own.wad", own, true},
                                {"music/d_top.mus", heldNote(0, 60), true}}));
  // Neither this PK3 nor the WAD inside it holds a bank, so the search has to go on to the
  // installed one.
  dir.write("bare.pk3", makeZip({{"maps/bare.wad", makeWad({{"D_BARE", heldNote(0, 60)}}), false}}));
  dir.write("loose.mus", heldNote(0, 60));
  std::filesystem::create_directory(dir.path() / "wads");
  dir.write("wads/freedoom2.wad", makeWad({{"GENMIDI", fixedAt(56)}}));
  const std::string wads = (dir.path() / "wads").string();
  RunSetup setup;
  setup.workingDirectory = dir.path();
  // Takes the arguments by value, as it puts the environment setting, the player and three jobs in
  // front of them. With several jobs the notes must still come out in a settled order, since the
  // text is compared whole.
  const auto play = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"DOOMWADDIR=" + wads, kPlayer.string(), "-j", "3"});
    return runBinary("/usr/bin/env", arguments, setup);
  };

  const RunResult whole = play({"-o", "out", "mod.pk3", "bare.pk3", "loose.mus"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  // The notes follow the order of the inputs and of the members within them. The PK3 gets a line
  // of its own for music/d_top.mus, and loose.mus, which is in no archive, is reported under the
  // program's name. The bank is called GENMIDI although its member is genmidi.lmp.
  EXPECT_EQ(whole.err,
            "mod.pk3:maps/plain.wad: note: instrument bank mod.pk3:GENMIDI\n"
            "mod.pk3:maps/own.wad: note: instrument bank mod.pk3:maps/own.wad:GENMIDI\n"
            "mod.pk3: note: instrument bank mod.pk3:GENMIDI\n"
            "bare.pk3:maps/bare.wad: note: instrument bank " +
                wads +
                "/freedoom2.wad:GENMIDI\n"
                "scoreplay: note: instrument bank " +
                wads + "/freedoom2.wad:GENMIDI\n");
  // An output and the bank it must have been played with, told by its octave.
  struct Heard {
    const char* file;
    int block;  // of F-number 547: 2 is the PK3's bank, 3 the nested WAD's, 4 the installed one
  };
  for (const Heard& heard : {Heard{"out/D_PLAIN.wav", 2}, Heard{"out/D_PLAIN2.wav", 2}, Heard{"out/D_OWN.wav", 3},
                             Heard{"out/d_top.wav", 2}, Heard{"out/D_BARE.wav", 4}, Heard{"out/loose.wav", 4}}) {
    const Sound sound = readSound(dir.path() / heard.file);
    ASSERT_TRUE(sound.read) << heard.file;
    // Blocks 2, 3 and 4 give 103.74, 207.48 and 414.96 Hz. They lie an octave apart, so a
    // tolerance of 0.2 Hz cannot take one bank for another.
    EXPECT_NEAR(fundamentalHz(sound.channel(0, 8820, 44100), 44100), registerHz(547, heard.block), 0.2) << heard.file;
  }

  // A nested WAD's lump named alone finds the same bank; -q says nothing of it.
  const RunResult named = play({"-o", "one.wav", "mod.pk3:maps/plain.wad:D_PLAIN2"});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err, "mod.pk3:maps/plain.wad: note: instrument bank mod.pk3:GENMIDI\n");
  EXPECT_NEAR(fundamentalHz(readSound(dir.path() / "one.wav").channel(0, 8820, 44100), 44100), registerHz(547, 2), 0.2);
  // -q drops the note but not the rendering, so the status stays 0.
  const RunResult quiet = play({"-q", "-o", "two.wav", "mod.pk3:maps/plain.wad:D_PLAIN2"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}
#endif

TEST(Banks, WithNoBankAnywhereNothingIsRendered) {
  // The player would find a bank in either of these and render the score, so on such a machine the
  // test is skipped rather than failed.
  if (std::filesystem::exists("/usr/share/games/doom/freedoom2.wad") ||
      std::filesystem::exists("/usr/share/games/doom/freedoom1.wad"))
    GTEST_SKIP() << "a Freedoom IWAD is installed";
  TempDir dir;
  // This also puts a bank in game.wad and another in wads, right beside the score's archive.
  // Neither may be picked up for nobank.wad.
  writeBankWads(dir);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  // Setting DOOMWADDIR here overrides any value in the environment of whoever runs the tests,
  // which could otherwise lead to a bank.
  const RunResult none = runBinary("/usr/bin/env", {"DOOMWADDIR=", kPlayer.string(), "nobank.wad:D_THREE"}, setup);
  EXPECT_EQ(none.status, 2);
  // The message names the score and not the program, because the bank is looked for on behalf of
  // that score.
  EXPECT_EQ(none.err, "nobank.wad:D_THREE: error: no instrument bank: name one with --bank\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "D_THREE.wav"));
}

}  // namespace
}  // namespace scorevue::testing
