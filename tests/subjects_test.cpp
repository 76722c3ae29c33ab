// What FILE arguments name, as every tool reads them: a file's kind from its
// first bytes, score files read from memory as from a file, standard input
// that holds an archive, an archive that holds no score, and names of
// members inside members.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "score/score_file.h"
#include "subjects/file_kind.h"
#include "subjects/subjects.h"
#include "support/case_file.h"
#include "support/run_binary.h"
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The header takes 16 bytes and the instrument two more, so the events start at byte 18, hex 12,
// and run for 7 bytes. The header states both numbers low byte first, as 12 00 and 07 00, so
// adding or removing an event means changing the length too.
const Bytes kScore = parseHexBytes(R"(
  "MUS" 1A  07 00  12 00  01 00  00 00  01 00  00 00
  00 00          # 000010 instrument 0
  90 BC 64  46   # 000012 play note 60 volume 100; delay 70
  00 3C          # 000016 release note 60
  60             # 000018 end of score
)");
// A MIDI file of one note.
const Bytes kMidi =
    parseHexBytes("\"MThd\" 00 00 00 06 00 00 00 01 00 60 \"MTrk\" 00 00 00 0C 00 90 3C 64 60 80 3C 00 00 FF 2F 00");
// One summary serves both constants. The score waits 70 ticks at 140 Hz, which is half a second;
// the MIDI note lasts hex 60 ticks, a whole quarter note at 60 hex to the quarter, and that is
// also half a second at MIDI's default tempo.
constexpr std::string_view kScoreSummary =
    ": 0 errors, 0 warnings, 0 infos; 3 events, 1 note, 1 voice at most, 0:00.500 at 140 Hz\n";

// A bare literal ends at its first zero byte when it turns into a string_view, so the RIFF cases
// below pass their length of 12 explicitly.
Bytes text(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

// Near misses stand beside the real signatures: one byte short, a wrong last byte, lower case, and
// a RIFF file of another form type.
TEST(FileKinds, FromTheFirstBytesAlone) {
  const struct {
    Bytes first;
    FileKind kind;
  } cases[] = {
      {text("MUS\x1A"), FileKind::Score},
      {text("MUS\x1B"), FileKind::Other},
      {text("MUS"), FileKind::Other},
      {text("MThd\0\0\0\6"), FileKind::Midi},
      {text(std::string_view("RIFF\x10\0\0\0RMID", 12)), FileKind::Midi},
      {text(std::string_view("RIFF\x10\0\0\0WAVE", 12)), FileKind::Other},
      {text("IWAD"), FileKind::Wad},
      {text("PWAD"), FileKind::Wad},
      {text("pwad"), FileKind::Other},
      {text("PK\x03\x04"), FileKind::Zip},
      {text("PK\x05\x06"), FileKind::Zip},  // an empty archive is its end record alone
      {text("PK\x01\x02"), FileKind::Other},
      {{}, FileKind::Other},
  };
  // The table has no case names, so a failure prints the bytes themselves.
  for (const auto& c : cases) EXPECT_EQ(fileKindOf(c.first), c.kind) << std::string(c.first.begin(), c.first.end());
}

// Every byte, read with seeks here and there, whatever the block size:
// memory must read as a file does, ranges included.
std::vector<int> readAll(ScoreFile& file, std::mt19937& random, std::uint64_t size) {
  // Each step records three numbers, so two readers that return equal bytes but disagree on
  // position or end still compare unequal.
  std::vector<int> bytes;
  for (int step = 0; step < 400; ++step) {
    // Seeks come at steps 0, 50, 100 and so on. With a size of 10 the target lies between 0 and
    // 12, so seeks to the end and just past it are covered too.
    if (step % 50 == 0) file.seek(random() % (size + 3));
    bytes.push_back(file.readByte());
    bytes.push_back(static_cast<int>(file.position()));
    bytes.push_back(file.atEnd() ? 1 : 0);
  }
  return bytes;
}

TEST(MemoryScores, ReadAsTheSameBytesInAFile) {
  // Fixed seeds make a failure repeatable.
  std::mt19937 random(19);
  Bytes bytes(1000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  TempDir dir;
  const std::string path = dir.write("bytes", bytes).string();
  const auto memory = std::make_shared<const Bytes>(bytes);
  // The last range asks for 50 bytes where only 10 are left, so it must stop at the end of the
  // data.
  for (const auto& [start, size] : {std::pair<std::uint64_t, std::uint64_t>{0, kToTheEnd}, {100, 300}, {990, 50}}) {
    // The blocks go from a single byte, through 3, which does not divide the range sizes evenly,
    // to one larger than all the 1000 bytes.
    for (std::size_t block : {1u, 3u, 64u, 4096u}) {
      // Two generators with the same seed give both readers the same seeks. A shared one would
      // send them to different places.
      std::mt19937 fileRandom(7);
      std::mt19937 memoryRandom(7);
      ScoreFile fromFile(::open(path.c_str(), O_RDONLY), start, size, block);
      ScoreFile fromMemory(memory, start, size, block);
      // This bounds the seeks by what the range really holds: for 990 and 50 it is min(50, 1000 -
      // 990) = 10.
      const std::uint64_t length = std::min<std::uint64_t>(size, bytes.size() - start);
      EXPECT_EQ(readAll(fromFile, fileRandom, length), readAll(fromMemory, memoryRandom, length))
          << "range " << start << "+" << size << ", block size " << block;
    }
  }
}

// Tools run inside the temporary folder, so arguments and expected messages can use bare file
// names. The optional input is a name in that folder too, whose file becomes standard input.
RunResult runIn(const TempDir& dir, const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                std::optional<std::string> input = std::nullopt) {
  RunSetup setup;
  setup.workingDirectory = dir.path();
  if (input) setup.stdinPath = (dir.path() / *input).string();
  return runBinary(tool, arguments, setup);
}

TEST(StandardInput, AnArchiveOnStandardInputIsReadAsAnArchive) {
  TempDir dir;
  // The MIDI lump sits between two scores, so the expected output also fixes the order of the
  // lumps.
  dir.write("music.wad", makeWad({{"D_ONE", kScore}, {"D_MIDI", kMidi}, {"D_TWO", kScore}}));
  const RunResult run = runIn(dir, scorecheckBinary(), {"-"}, "music.wad");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "<stdin>:D_ONE" + std::string(kScoreSummary) + "<stdin>:D_MIDI (MIDI)" +
                         std::string(kScoreSummary) + "<stdin>:D_TWO" + std::string(kScoreSummary));
}

TEST(StandardInput, MidiOnStandardInputIsCheckedAsTheScoreItConvertsTo) {
  TempDir dir;
  dir.write("song.mid", kMidi);
  const RunResult run = runIn(dir, scorecheckBinary(), {"-"}, "song.mid");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "<stdin> (MIDI)" + std::string(kScoreSummary));
}

// The good file between the two dashes must not be checked either: standard output stays empty.
TEST(StandardInput, NamedTwiceIsAUsageError) {
  TempDir dir;
  dir.write("score.mus", kScore);
  const RunResult run = runIn(dir, scorecheckBinary(), {"-", "score.mus", "-"}, "score.mus");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "scorecheck: - (standard input) given more than once\n"
            "Try 'scorecheck --help' for more information.\n");
}

TEST(StandardInput, ScorerollDrawsAPipeAsItDrawsTheFile) {
  TempDir dir;
  dir.write("score.mus", kScore);
  // The run on the named file gives the picture that the piped run is held against.
  const RunResult fromFile = runIn(dir, SCOREROLL_BINARY, {"score.mus"});
  ASSERT_EQ(fromFile.status, 0);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  // The play note event takes bytes 18 to 21, so the cut at 20 falls inside it and neither piece
  // is a whole score.
  setup.stdinPieces = {{kScore.begin(), kScore.begin() + 20}, {kScore.begin() + 20, kScore.end()}};
  // The score is kept in memory, in no temporary file: TMPDIR names no folder.
  const std::string script = "TMPDIR=/nonexistent/folder exec " + std::string(SCOREROLL_BINARY) + " -";
  // The shell only sets the variable; exec then replaces it, so status and output are those of
  // scoreroll itself.
  const RunResult fromPipe = runBinary("/bin/sh", {"-c", script}, setup);
  EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
  // The picture names its score: only that line may differ.
  std::string expected = fromFile.out;
  const std::size_t at = expected.find("score.mus");
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, 9, "&lt;stdin&gt;");
  EXPECT_EQ(fromPipe.out, expected);
}

TEST(WholeArchives, AnArchiveWithoutScoresSaysWhatItHolds) {
  TempDir dir;
  dir.write("midi.wad", makeWad({{"D_A", kMidi}, {"D_B", kMidi}, {"GENMIDI", text("#OPL_II#")}}));
  dir.write("one.wad", makeWad({{"D_A", kMidi}}));
  dir.write("none.wad", makeWad({{"PLAYPAL", text("....")}}));
  dir.write("score.mus", kScore);
  // Status 2 is expected only where no FILE gives a score. In the last case the complaint about
  // none.wad comes first and score.mus must still be checked.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      // MIDI lumps are checked as the scores they convert to.
      {{"midi.wad"},
       0,
       "midi.wad:D_A (MIDI)" + std::string(kScoreSummary) + "midi.wad:D_B (MIDI)" + std::string(kScoreSummary),
       ""},
      {{"none.wad"}, 2, "", "scorecheck: none.wad: no MUS scores\n"},
      // Another FILE held a score: the status is that of the checks.
      {{"one.wad", "none.wad"},
       0,
       "one.wad:D_A (MIDI)" + std::string(kScoreSummary),
       "scorecheck: none.wad: no MUS scores\n"},
      {{"none.wad", "score.mus"}, 0, "score.mus" + std::string(kScoreSummary), "scorecheck: none.wad: no MUS scores\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = runIn(dir, scorecheckBinary(), c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments[0];
    EXPECT_EQ(run.out, c.out) << c.arguments[0];
    EXPECT_EQ(run.err, c.err) << c.arguments[0];
  }
}

TEST(NamedMembers, AWadInsideAWadIsNamedThroughBoth) {
  TempDir dir;
  // The inner archive is built first because its finished bytes become the contents of the MAPS
  // lump.
  const Bytes inner = makeWad({{"D_IN", kScore}});
  dir.write("outer.wad", makeWad({{"MAPS", inner}, {"D_OUT", kScore}}));
  // The lump is D_IN but is asked for as d_in: lookup ignores case, while the output repeats the
  // name as typed.
  const RunResult named = runIn(dir, scorecheckBinary(), {"outer.wad:MAPS:d_in"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "outer.wad:MAPS:d_in" + std::string(kScoreSummary));
  // The inner archive named alone stands for its scores.
  const RunResult whole = runIn(dir, scorecheckBinary(), {"outer.wad:maps"});
  // The typed part keeps its lower case and the lump name comes from the inner directory. D_OUT,
  // which lies beside MAPS, must not appear.
  EXPECT_EQ(whole.out, "outer.wad:maps:D_IN" + std::string(kScoreSummary));
  const RunResult missing = runIn(dir, scorecheckBinary(), {"outer.wad:MAPS:D_NOPE"});
  EXPECT_EQ(missing.status, 2);
  // The message names the archive that was searched, the inner one, and not just the outer file.
  EXPECT_EQ(missing.err, "scorecheck: outer.wad:MAPS:D_NOPE: no such lump in outer.wad:MAPS\n");
  // scorevue lists it as the extracted file would be, names upper-cased.
  const RunResult listed = runIn(dir, scorevueBinary(), {"outer.wad:maps:D_IN", "/N"});
  EXPECT_EQ(listed.status, 0);
  // Hex 12 is where the play note event lies within kScore, so offsets count from the start of the
  // member and not of the outer archive.
  EXPECT_EQ(listed.out.substr(0, 10), "000012:  9");
}

}  // namespace
}  // namespace scorevue::testing
