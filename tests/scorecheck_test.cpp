// scorecheck as a user runs it: exit statuses, archives and their lumps,
// standard input, the JSON lines read back with a real JSON parser, and the
// same bytes for any number of jobs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/case_file.h"
#include "support/genmidi_writer.h"
#include "support/run_binary.h"
#include "support/smf_writer.h"
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Scores written as the case files write them.
const Bytes kClean = parseHexBytes(R"(
  "MUS" 1A  07 00  12 00  01 00  00 00  01 00  00 00
  00 00          # 000010 instrument 0
  90 BC 64  46   # 000012 play note 60 volume 100; delay 70
  00 3C          # 000016 release note 60
  60             # 000018 end of score
)");
const Bytes kHanging = parseHexBytes(R"(
  "MUS" 1A  05 00  12 00  01 00  00 00  01 00  00 00
  00 00          # 000010 instrument 0
  90 BC 64  46   # 000012 play note 60 volume 100; delay 70
  60             # 000016 end of score
)");
const Bytes kReplayed = parseHexBytes(R"(
  "MUS" 1A  09 00  12 00  01 00  00 00  01 00  00 00
  00 00          # 000010 instrument 0
  90 3C  46      # 000012 play note 60; delay 70
  90 3C  46      # 000015 play note 60 again; delay 70
  00 3C          # 000018 release note 60
  60             # 00001A end of score
)");
// A MIDI file of one note.
const Bytes kMidi =
    parseHexBytes("\"MThd\" 00 00 00 06 00 00 00 01 00 60 \"MTrk\" 00 00 00 0C 00 90 3C 64 60 80 3C 00 00 FF 2F 00");

constexpr std::string_view kCleanSummary =
    ": 0 errors, 0 warnings, 0 infos; 3 events, 1 note, 1 voice at most, 0:00.500 at 140 Hz\n";
constexpr std::string_view kHangingLines =
    ": 0 errors, 1 warning, 0 infos; 2 events, 1 note, 1 voice at most, 0:00.500 at 140 Hz\n"
    "@:000012: warning: note 60 (C-5) on channel 0 still sounds at the end of the score [hanging-note]\n";

// The lines of a subject, with its name put in.
std::string lines(std::string_view name, std::string_view text) {
  std::string out(name);
  for (char c : text) {
    if (c == '@')
      out += name;
    else
      out += c;
  }
  return out;
}

RunResult check(const TempDir& dir, const std::vector<std::string>& arguments) {
  RunSetup setup;
  setup.workingDirectory = dir.path();
  return runBinary(scorecheckBinary(), arguments, setup);
}

TEST(ScorecheckUsage, StatusAndMessageForEachFault) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  const std::string tryHelp = "Try 'scorecheck --help' for more information.\n";
  const std::vector<Case> cases = {
      {{}, 3, "scorecheck: no FILE given\n" + tryHelp},
      {{"-e", "nope", "a.mus"}, 3, "scorecheck: unknown check 'nope' (see --list-checks)\n" + tryHelp},
      {{"--exclude=hanging-note,nope", "a.mus"}, 3, "scorecheck: unknown check 'nope' (see --list-checks)\n" + tryHelp},
      {{"--rate=0", "a.mus"}, 3, "scorecheck: --rate wants a number from 1 to 65535, not '0'\n" + tryHelp},
      {{"--rate=65536", "a.mus"}, 3, "scorecheck: --rate wants a number from 1 to 65535, not '65536'\n" + tryHelp},
      {{"--rate=1x", "a.mus"}, 3, "scorecheck: --rate wants a number from 1 to 65535, not '1x'\n" + tryHelp},
      {{"--voices=", "a.mus"}, 3, "scorecheck: --voices wants a number from 1 to 65535, not ''\n" + tryHelp},
      {{"-j", "0", "a.mus"}, 3, "scorecheck: --jobs wants a number from 1 to 1024, not '0'\n" + tryHelp},
      {{"-f", "xml", "a.mus"}, 3, "scorecheck: unknown format 'xml' (text or json)\n" + tryHelp},
      {{"-S", "fatal", "a.mus"}, 3, "scorecheck: unknown severity 'fatal' (info, warning or error)\n" + tryHelp},
      {{"missing.mus"}, 2, "scorecheck: missing.mus: No such file or directory\n"},
      {{"."}, 2, "scorecheck: .: is a directory\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const RunResult run = check(dir, c.arguments);
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err, c.err) << shown;
  }
  // An unknown option: getopt_long's own words, then the hint.
  const RunResult run = check(dir, {"--bogus", "a.mus"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.ends_with("unrecognized option '--bogus'\n" + tryHelp)) << run.err;
}

TEST(ScorecheckUsage, VersionHelpAndCheckList) {
  TempDir dir;
  RunResult run = check(dir, {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "scorecheck " + std::string(kPackageVersion) + "\n");
  run = check(dir, {"-h"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: scorecheck [OPTION]... FILE...\n")) << run.out;
  EXPECT_EQ(run.err, "");

  // Every check, in the order of the documentation, with its severity.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"not-mus", "error"},
      {"score-start", "error"},
      {"cut-off", "error"},
      {"no-end", "error"},
      {"score-length", "warning"},
      {"too-long", "warning"},
      {"after-end", "warning"},
      {"hanging-note", "warning"},
      {"unlisted-instrument", "warning"},
      {"channel-count", "warning"},
      {"value-range", "warning"},
      {"unknown-controller", "warning"},
      {"unknown-system-event", "warning"},
      {"unassigned-event", "warning"},
      {"empty", "warning"},
      {"polyphony", "warning"},
      {"unused-instrument", "info"},
      {"percussion-range", "info"},
      {"release-not-sounding", "info"},
      {"replayed-note", "info"},
      {"midi-dropped", "info"},
      {"midi-damaged", "error"},
      {"bend-range", "warning"},
      {"midi-format-0", "error"},
  };
  run = check(dir, {"--list-checks"});
  EXPECT_EQ(run.status, 0);
  std::istringstream listed(run.out);
  std::string line;
  std::size_t i = 0;
  for (; std::getline(listed, line); ++i) {
    ASSERT_LT(i, expected.size()) << line;
    std::istringstream words(line);
    std::string name, severity, description;
    words >> name >> severity;
    std::getline(words, description);
    EXPECT_EQ(name, expected[i].first);
    EXPECT_EQ(severity, expected[i].second) << name;
    EXPECT_GT(description.size(), 10u) << name;
  }
  EXPECT_EQ(i, expected.size());
}

TEST(ScorecheckStatus, SeverityExcludeAndQuiet) {
  TempDir dir;
  dir.write("hang.mus", kHanging);
  dir.write("replay.mus", kReplayed);
  EXPECT_EQ(check(dir, {"hang.mus"}).status, 1);
  EXPECT_EQ(check(dir, {"-S", "error", "hang.mus"}).status, 0);
  EXPECT_EQ(check(dir, {"--exclude", "hanging-note", "hang.mus"}).status, 0);
  EXPECT_EQ(check(dir, {"replay.mus"}).status, 0);  // replays are infos
  EXPECT_EQ(check(dir, {"--severity=info", "replay.mus"}).status, 1);

  // Excluded: neither printed nor counted in the summary.
  RunResult run = check(dir, {"-e", "hanging-note", "hang.mus"});
  EXPECT_EQ(run.out,
            "hang.mus: 0 errors, 0 warnings, 0 infos; 2 events, 1 note, 1 voice at most, 0:00.500 at 140 Hz\n");
  // Quiet: the diagnostics alone; a subject with none prints nothing.
  run = check(dir, {"-q", "hang.mus", "replay.mus"});
  EXPECT_EQ(
      run.out,
      "hang.mus:000012: warning: note 60 (C-5) on channel 0 still sounds at the end of the score [hanging-note]\n");
  // The tick rate of the playing time.
  run = check(dir, {"--rate=70", "replay.mus"});
  EXPECT_EQ(run.out,
            "replay.mus: 0 errors, 0 warnings, 0 infos; 4 events, 2 notes, 1 voice at most, 0:02.000 at 70 Hz\n");
}

TEST(ScorecheckSubjects, FilesInArgumentOrderAndANotMusFile) {
  TempDir dir;
  dir.write("b.mus", kHanging);
  dir.write("a.mus", kClean);
  dir.write("notes.txt", {'h', 'e', 'l', 'l', 'o'});
  const RunResult run = check(dir, {"b.mus", "notes.txt", "a.mus"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, lines("b.mus", kHangingLines) +
                         "notes.txt: 1 error, 0 warnings, 0 infos; 0 events, 0 notes, 0 voices at most, 0:00.000 at "
                         "140 Hz\n"
                         "notes.txt: error: not a MUS score: the file is shorter than 16 bytes [not-mus]\n" +
                         lines("a.mus", kCleanSummary));
}

TEST(ScorecheckSubjects, StandardInput) {
  TempDir dir;
  const auto path = dir.write("in.mus", kHanging);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.stdinPath = path.string();
  const RunResult run = runBinary(scorecheckBinary(), {"-"}, setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, lines("<stdin>", kHangingLines));
}

// A pipe that gives the score in pieces: a score start past what was read
// so far is reached by reading on, wherever the pieces end.
TEST(ScorecheckSubjects, StandardInputInPieces) {
  const Bytes gapped = parseHexBytes(R"(
    "MUS" 1A  05 00  16 00  01 00  00 00  01 00  00 00
    00 00          # 000010 instrument 0
    FF FF FF FF    # 000012 bytes before the score start
    90 BC 64  46   # 000016 play note 60 volume 100; delay 70
    60             # 00001A end of score
  )");
  const std::string expected =
      "<stdin>: 0 errors, 1 warning, 0 infos; 2 events, 1 note, 1 voice at most, 0:00.500 at 140 Hz\n"
      "<stdin>:000016: warning: note 60 (C-5) on channel 0 still sounds at the end of the score [hanging-note]\n";
  for (const std::vector<std::size_t>& cuts :
       std::vector<std::vector<std::size_t>>{{}, {0x12}, {0x10, 0x12}, {3, 0x10, 0x14}, {0x14, 0x17}, {0x16}}) {
    RunSetup setup;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
      setup.stdinPieces.emplace_back(gapped.begin() + static_cast<std::ptrdiff_t>(from),
                                     gapped.begin() + static_cast<std::ptrdiff_t>(cut));
      from = cut;
    }
    setup.stdinPieces.emplace_back(gapped.begin() + static_cast<std::ptrdiff_t>(from), gapped.end());
    const RunResult run = runBinary(scorecheckBinary(), {"-"}, setup);
    EXPECT_EQ(run.status, 1) << cuts.size() << " cuts";
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected) << cuts.size() << " cuts";
  }
}

// An archive with MUS, MIDI and marker lumps, and a name given twice.
Bytes mixedArchive() {
  return makeWad(
      {{"S_START", {}}, {"D_ONE", kHanging}, {"D_MIDI", kMidi}, {"D_TWO", kHanging}, {"S_END", {}}, {"D_ONE", kClean}});
}

TEST(ScorecheckArchives, EveryMusLumpAGameLoadsInDirectoryOrder) {
  TempDir dir;
  dir.write("music.wad", mixedArchive());
  dir.write("x.mus", kClean);
  const RunResult run = check(dir, {"music.wad", "x.mus"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  // The first D_ONE is not what a game loads: only the last is checked,
  // where it stands. The MIDI lump is checked as the score it converts to;
  // the markers are no scores.
  EXPECT_EQ(run.out, "music.wad:D_MIDI (MIDI)" + std::string(kCleanSummary) + lines("music.wad:D_TWO", kHangingLines) +
                         lines("music.wad:D_ONE", kCleanSummary) + lines("x.mus", kCleanSummary));
}

TEST(ScorecheckArchives, NamedLumps) {
  TempDir dir;
  dir.write("music.wad", mixedArchive());
  RunResult run = check(dir, {"music.wad:d_two"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, lines("music.wad:d_two", kHangingLines));

  run = check(dir, {"music.wad:D_MIDI"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "music.wad:D_MIDI (MIDI)" + std::string(kCleanSummary));

  run = check(dir, {"music.wad:D_NOPE", "music.wad:D_ONE"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "scorecheck: music.wad:D_NOPE: no such lump in music.wad\n");
  EXPECT_EQ(run.out, lines("music.wad:D_ONE", kCleanSummary));
}

TEST(ScorecheckArchives, DamagedArchiveStillChecksWhatItCanRead) {
  TempDir dir;
  Bytes wad = makeWad({{"D_ONE", kHanging}, {"D_TWO", kClean}});
  wad[4] = 200;  // the count says 200 entries; the file holds 2
  dir.write("broken.wad", wad);
  Bytes cut = makeWad({{"D_ONE", kClean}});
  cut.resize(8);  // the header itself is cut
  dir.write("cut.wad", cut);
  const RunResult run = check(dir, {"broken.wad", "cut.wad"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "scorecheck: broken.wad: damaged archive: the directory lies partly or wholly outside the file (2 entries "
            "could be read)\n"
            "scorecheck: cut.wad: damaged archive: the end of the file cuts its header\n");
  EXPECT_EQ(run.out, lines("broken.wad:D_ONE", kHangingLines) + lines("broken.wad:D_TWO", kCleanSummary));

  // In JSON the damage is a line too, in its argument's place, before the
  // scores it still holds; standard error says the same as before.
  const RunResult json = check(dir, {"-f", "json", "broken.wad", "cut.wad", "nothing.wad"});
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(json.err, run.err + "scorecheck: nothing.wad: No such file or directory\n");
  std::vector<nlohmann::json> objects;
  std::istringstream in(json.out);
  for (std::string line; std::getline(in, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 5u) << json.out;
  EXPECT_EQ(objects[0],
            nlohmann::json::parse(R"j({"file": "broken.wad", "error": "damaged archive: the directory lies )j"
                                  R"j(partly or wholly outside the file (2 entries could be read)"})j"));
  EXPECT_EQ(objects[1]["file"], "broken.wad:D_ONE");
  EXPECT_EQ(objects[1]["diagnostics"][0]["check"], "hanging-note");
  EXPECT_EQ(objects[2]["file"], "broken.wad:D_TWO");
  EXPECT_EQ(objects[3], nlohmann::json::parse(
                            R"({"file": "cut.wad", "error": "damaged archive: the end of the file cuts its header"})"));
  EXPECT_EQ(objects[4], nlohmann::json::parse(R"({"file": "nothing.wad", "error": "No such file or directory"})"));
}

// An instrument bank named where a score is expected is said to be one, a
// note and no error: named alone, nothing was checked (status 2, as for an
// archive without scores); beside a score, the score's status is the run's.
TEST(ScorecheckArchives, AnInstrumentBankIsNoScoreAndNoError) {
  TempDir dir;
  const Bytes bank = makeTestGenmidi();
  dir.write("GENMIDI.lmp", bank);
  dir.write("music.wad", makeWad({{"GENMIDI", bank}, {"D_ONE", kClean}}));
  dir.write("x.mus", kClean);
  const std::string note = ": an instrument bank (GENMIDI), not a MUS score: nothing to check\n";

  RunResult run = check(dir, {"GENMIDI.lmp"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "scorecheck: GENMIDI.lmp" + note);
  EXPECT_EQ(run.out, "");

  run = check(dir, {"music.wad:genmidi", "x.mus"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "scorecheck: music.wad:genmidi" + note);
  EXPECT_EQ(run.out, lines("x.mus", kCleanSummary));

  // A whole archive's bank is no subject: nothing is said of it.
  run = check(dir, {"music.wad"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");

  run = check(dir, {"-f", "json", "GENMIDI.lmp", "x.mus"});
  EXPECT_EQ(run.status, 0);
  const std::size_t newline = run.out.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(run.out.substr(0, newline)),
            nlohmann::json::parse(R"({"file": "GENMIDI.lmp", "note": "an instrument bank (GENMIDI), not a MUS score: )"
                                  R"(nothing to check"})"));
  EXPECT_EQ(nlohmann::json::parse(run.out.substr(newline + 1))["file"], "x.mus");

  // Bytes that only begin like a bank's header are no bank.
  dir.write("half.lmp", Bytes(bank.begin(), bank.begin() + 5));
  run = check(dir, {"half.lmp"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out,
            "half.lmp: 1 error, 0 warnings, 0 infos; 0 events, 0 notes, 0 voices at most, 0:00.000 at 140 Hz\n"
            "half.lmp: error: not a MUS score: the file is shorter than 16 bytes [not-mus]\n");
}

TEST(ScorecheckJobs, SameBytesForAnyNumberOfJobs) {
  TempDir dir;
  std::vector<LumpBytes> lumps;
  for (int i = 0; i < 60; ++i)
    lumps.push_back({"D_" + std::to_string(i), i % 3 == 0 ? kHanging : i % 3 == 1 ? kClean : kReplayed});
  dir.write("many.wad", makeWad(lumps));
  dir.write("one.mus", kReplayed);
  for (const std::string format : {"text", "json"}) {
    const std::vector<std::string> common = {"-f", format, "-S", "info", "many.wad", "one.mus", "many.wad:D_7"};
    std::vector<std::string> one = {"-j", "1"};
    std::vector<std::string> eight = {"--jobs=8"};
    one.insert(one.end(), common.begin(), common.end());
    eight.insert(eight.end(), common.begin(), common.end());
    const RunResult a = check(dir, one);
    const RunResult b = check(dir, eight);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(b.status, 1);
    EXPECT_EQ(a.out, b.out) << format;
    EXPECT_GT(a.out.size(), 60 * 40u) << format;
  }
}

// A score long enough to be checked on two threads (a helper checks the
// events while the decoder reads on) gives the same report as on one.
TEST(ScorecheckJobs, LongScoreOnOneThreadAndOnTwo) {
  Bytes score = parseHexBytes(R"("MUS" 1A  00 00  12 00  01 00  00 00  01 00  00 00  00 00)");
  const Bytes pattern = parseHexBytes(R"(
    90 3C 05   # play note 60; delay 5
    90 3C 05   # play it again; delay 5
    00 3C      # release it
    40 0C 01   # controller 12
  )");
  constexpr int kRepeats = 500000;  // 5.5 MB
  for (int i = 0; i < kRepeats; ++i) score.insert(score.end(), pattern.begin(), pattern.end());
  score.push_back(0x60);
  TempDir dir;
  dir.write("big.mus", score);
  const std::string expected =
      "big.mus: 0 errors, 3 warnings, 1 info; 2000001 events, 1000000 notes, 1 voice at most, 595:14.285 at 140 Hz\n"
      "big.mus: warning: the score is 5500001 bytes, over 65535 [too-long]\n"
      "big.mus:000004: warning: score length 0 differs from the 5500001 bytes from the score start through the end "
      "of score [score-length]\n"
      "big.mus:000015: info: note 60 (C-5) on channel 0 is played again while it sounds (500000 times) "
      "[replayed-note]\n"
      "big.mus:00001A: warning: controller 12 is not defined (500000 times) [unknown-controller]\n";
  for (const std::string jobs : {"1", "2"}) {
    const RunResult run = check(dir, {"-S", "info", "-j", jobs, "big.mus"});
    EXPECT_EQ(run.status, 1) << jobs;
    EXPECT_EQ(run.out, expected) << jobs;
  }
}

// Base64 back to bytes, to read file_bytes.
std::string fromBase64(const std::string& text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    group = (group << 6) | static_cast<unsigned>(digits.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return out;
}

TEST(ScorecheckJson, EveryLineParsesWhateverTheNames) {
  TempDir dir;
  const std::string odd = "odd \"name\" \\ \x01\t\xff\xfe.mus";  // quotes, a backslash, controls, no UTF-8
  const std::string accented = "m\xc3\xbasica.mus";              // valid UTF-8
  dir.write(odd, kHanging);
  dir.write(accented, kReplayed);
  dir.write("music.wad", mixedArchive());
  const RunResult run = check(dir, {"--format=json", "-S", "info", odd, accented, "music.wad"});
  EXPECT_EQ(run.status, 1);
  std::vector<nlohmann::json> objects;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 5u);

  const nlohmann::json& first = objects[0];
  EXPECT_EQ(first["file"], "odd \"name\" \\ \x01\t\xef\xbf\xbd\xef\xbf\xbd.mus");
  EXPECT_EQ(fromBase64(first["file_bytes"]), odd);
  EXPECT_EQ(first["events"], 2);
  EXPECT_EQ(first["notes"], 1);
  EXPECT_EQ(first["peak_voices"], 1);
  EXPECT_EQ(first["ticks"], 70);
  EXPECT_DOUBLE_EQ(first["seconds"].get<double>(), 0.5);
  ASSERT_EQ(first["diagnostics"].size(), 1u);
  const nlohmann::json& hang = first["diagnostics"][0];
  EXPECT_EQ(hang["check"], "hanging-note");
  EXPECT_EQ(hang["severity"], "warning");
  EXPECT_EQ(hang["offset"], 0x12);
  EXPECT_EQ(hang["message"], "note 60 (C-5) on channel 0 still sounds at the end of the score");
  EXPECT_EQ(hang["count"], 1);

  const nlohmann::json& second = objects[1];
  EXPECT_EQ(second["file"], accented);
  EXPECT_FALSE(second.contains("file_bytes"));
  ASSERT_EQ(second["diagnostics"].size(), 1u);
  EXPECT_EQ(second["diagnostics"][0]["check"], "replayed-note");
  EXPECT_EQ(second["diagnostics"][0]["severity"], "info");
  EXPECT_EQ(second["diagnostics"][0]["offset"], 0x15);

  EXPECT_FALSE(second.contains("source"));
  EXPECT_EQ(objects[2]["file"], "music.wad:D_MIDI");
  EXPECT_EQ(objects[2]["source"], "midi");
  EXPECT_EQ(objects[3]["file"], "music.wad:D_TWO");
  EXPECT_EQ(objects[4]["file"], "music.wad:D_ONE");
  EXPECT_TRUE(objects[4]["diagnostics"].empty());
}

// A MIDI subject's findings are placed by time at the rate of --rate, its
// conversion's notes are whole-score infos; MUS findings keep their offsets.
TEST(ScorecheckJson, MidiFindingsHaveATimeInPlaceOfAnOffset) {
  TempDir dir;
  // Note 64 from 0 to 1.5 s; note 60 from then on, never released; an aftertouch.
  dir.write("song.mid", parseHexBytes("\"MThd\" 00 00 00 06 00 00 00 01 00 60 \"MTrk\" 00 00 00 15 "
                                      "00 90 40 64 82 20 80 40 00 00 90 3C 64 00 A0 3C 0A 60 FF 2F 00"));
  const RunResult run = check(dir, {"-f", "json", "-S", "info", "--rate", "70", "song.mid"});
  EXPECT_EQ(run.status, 1);
  const nlohmann::json object = nlohmann::json::parse(run.out);
  EXPECT_EQ(object["source"], "midi");
  EXPECT_EQ(object["ticks"], 140);  // converted at 70 ticks a second
  EXPECT_DOUBLE_EQ(object["seconds"].get<double>(), 2.0);
  ASSERT_EQ(object["diagnostics"].size(), 2u);
  const nlohmann::json& dropped = object["diagnostics"][0];
  EXPECT_EQ(dropped["check"], "midi-dropped");
  EXPECT_EQ(dropped["severity"], "info");
  EXPECT_TRUE(dropped["offset"].is_null());
  EXPECT_TRUE(dropped["time"].is_null());
  EXPECT_EQ(dropped["message"], "1 aftertouch event was dropped");
  const nlohmann::json& hang = object["diagnostics"][1];
  EXPECT_EQ(hang["check"], "hanging-note");
  EXPECT_TRUE(hang["offset"].is_null());
  EXPECT_EQ(hang["time"], "0:01.500");
  EXPECT_EQ(hang["message"], "note 60 (C-5) on channel 0 still sounds at the end of the score");
}

// A long MIDI file's score is checked from a scratch file in the temporary
// folder; where none can be made (no such folder), or where it cannot be
// written (a limit on the size of files), from memory; and from a pipe as
// from the file: the report is the same each way. Its findings lie all
// through the score, past the first blocks read.
TEST(ScorecheckMidi, TheReportIsTheSameWhereverTheScoreIsKept) {
  TempDir dir;
  // 30 000 notes 10 ticks apart (a score of about 150 KiB), every 7000th
  // struck again before its release, and a last one never released.
  std::string track = "00 C0 05";
  for (int i = 0; i < 30000; ++i) {
    track += " 05 90 3C 64";
    if (i % 7000 == 6999) track += " 00 90 3C 64";
    track += " 05 80 3C 40";
  }
  track += " 00 90 40 64  10 FF 2F 00";
  const Bytes events = parseHexBytes(track);
  Bytes midi = parseHexBytes("\"MThd\" 00 00 00 06 00 00 00 01 00 46 \"MTrk\"");
  for (const int shift : {24, 16, 8, 0}) midi.push_back(static_cast<std::uint8_t>(events.size() >> shift));
  midi.insert(midi.end(), events.begin(), events.end());
  dir.write("long.mid", midi);
  const RunResult file = check(dir, {"-S", "info", "long.mid"});
  ASSERT_EQ(file.status, 1) << file.err;
  EXPECT_NE(file.out.find("hanging-note"), std::string::npos) << file.out;
  // At 70 ticks a quarter note and 500000 microseconds a quarter, a MIDI
  // tick is a score tick at 140 Hz: the 7000th note struck again at tick
  // 69995, the last one at 300000.
  EXPECT_NE(file.out.find("long.mid:8:19.964: info:"), std::string::npos) << file.out;
  EXPECT_NE(file.out.find("long.mid:35:42.857: warning:"), std::string::npos) << file.out;

  RunSetup setup;
  setup.workingDirectory = dir.path();
  const std::string checker = scorecheckBinary().string();
  const RunResult noFolder =
      runBinary("/bin/sh", {"-c", "TMPDIR=/nonexistent/folder exec " + checker + " -S info long.mid"}, setup);
  EXPECT_EQ(noFolder.status, file.status) << noFolder.err;
  EXPECT_EQ(noFolder.out, file.out);
  RunSetup limited = setup;
  limited.fileSizeLimit = 4096;
  const RunResult full = runBinary(scorecheckBinary(), {"-S", "info", "long.mid"}, limited);
  EXPECT_EQ(full.status, file.status) << full.err;
  EXPECT_EQ(full.out, file.out);
  RunSetup piped = setup;
  piped.stdinPath = (dir.path() / "long.mid").string();
  const RunResult fromPipe = runBinary("/bin/sh", {"-c", "cat | exec " + checker + " -S info -"}, piped);
  EXPECT_EQ(fromPipe.status, file.status) << fromPipe.err;
  std::string expected = file.out;
  for (std::size_t at = expected.find("long.mid"); at != std::string::npos; at = expected.find("long.mid", at))
    expected.replace(at, 8, "<stdin>");
  EXPECT_EQ(fromPipe.out, expected);
}

// A WAD with a MUS and a MIDI lump: each checked, the MIDI one by time.
TEST(ScorecheckArchives, MusAndMidiLumpsSideBySide) {
  TempDir dir;
  const Bytes hangingMidi = parseHexBytes(
      "\"MThd\" 00 00 00 06 00 00 00 01 00 60 \"MTrk\" 00 00 00 08 "
      "00 90 3C 64 60 FF 2F 00");
  dir.write("music.wad", makeWad({{"D_RUNNIN", hangingMidi}, {"D_TWO", kHanging}}));
  const RunResult run = check(dir, {"music.wad"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(
      run.out,
      "music.wad:D_RUNNIN (MIDI): 0 errors, 1 warning, 0 infos; 2 events, 1 note, 1 voice at most, 0:00.500 at 140 "
      "Hz\n"
      "music.wad:D_RUNNIN:0:00.000: warning: note 60 (C-5) on channel 0 still sounds at the end of the score "
      "[hanging-note]\n" +
          lines("music.wad:D_TWO", kHangingLines));
}

TEST(ScorecheckJson, WholeScoreFindingsHaveNoOffset) {
  TempDir dir;
  dir.write("short.mus", {'M', 'U', 'S'});
  const RunResult run = check(dir, {"-f", "json", "short.mus"});
  EXPECT_EQ(run.status, 2);
  const nlohmann::json object = nlohmann::json::parse(run.out);
  ASSERT_EQ(object["diagnostics"].size(), 1u);
  EXPECT_EQ(object["diagnostics"][0]["check"], "not-mus");
  EXPECT_TRUE(object["diagnostics"][0]["offset"].is_null());
}

// One finding per channel the header does not name, at its first play,
// counting its plays, in the order of the first plays.
TEST(ScorecheckJson, ChannelsOutsideTheHeaderEachAtTheirFirstPlay) {
  TempDir dir;
  dir.write("channels.mus", parseHexBytes(R"(
    "MUS" 1A  12 00  12 00  01 00  01 00  01 00  00 00
    00 00          # 000010 instrument 0
    1C 3C          # 000012 play note 60 on channel 12
    1A 3E          # 000014 play note 62 on channel 10, secondary
    13 40          # 000016 play note 64 on channel 3
    9C 43  46      # 000018 play note 67 on channel 12; delay 70
    0C 3C  0A 3E   # 00001B
    03 40  0C 43   # 00001F
    60             # 000023 end of score
  )"));
  const RunResult run = check(dir, {"--format=json", "channels.mus"});
  EXPECT_EQ(run.status, 1);
  const nlohmann::json object = nlohmann::json::parse(run.out);
  const nlohmann::json& found = object["diagnostics"];
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]["check"], "channel-count");
  EXPECT_EQ(found[0]["severity"], "warning");
  EXPECT_EQ(found[0]["offset"], 0x12);
  EXPECT_EQ(found[0]["message"],
            "channel 12 lies outside the header's 1 primary and 1 secondary channels: the original driver plays it as "
            "percussion");
  EXPECT_EQ(found[0]["count"], 2);
  EXPECT_EQ(found[1]["check"], "channel-count");
  EXPECT_EQ(found[1]["offset"], 0x16);
  EXPECT_EQ(found[1]["message"],
            "channel 3 lies outside the header's 1 primary and 1 secondary channels: the original driver plays it as "
            "percussion");
  EXPECT_EQ(found[1]["count"], 1);
}

}  // namespace
}  // namespace scorevue::testing

namespace scorevue::testing {
namespace {

// The MIDI hazards of the DOS game in JSON, in a WAD of MIDI lumps alone:
// a format-0 lump (only with --vanilla), a damaged one, and one that bends
// with a range MUS does not have; each with its check's name and severity.
TEST(ScorecheckJson, MidiHazardsOfTheGameCarryTheirChecks) {
  TempDir dir;
  const std::string end = "  00 FF 2F 00";
  dir.write("music.wad",
            makeWad({{"D_ZERO", smf("00 00 00 01 00 46", {"00 90 3C 64  46 80 3C 40" + end})},
                     {"D_CUT", smf("00 01 00 01 00 46", {"00 90 3C 64  46 80 3C"})},
                     {"D_BEND",
                      smf("00 01 00 01 00 46",
                          {"00 B0 65 00  00 B0 64 00  00 B0 06 01  00 E0 00 00  00 90 3C 64  46 80 3C 40" + end})}}));
  struct Expected {
    const char* lump;
    std::vector<std::pair<std::string, std::string>> checks;  // name and severity, as reported
  };
  const auto checksOf = [](const nlohmann::json& object) {
    std::vector<std::pair<std::string, std::string>> checks;
    for (const nlohmann::json& d : object["diagnostics"]) checks.emplace_back(d["check"], d["severity"]);
    return checks;
  };
  for (const bool vanilla : {false, true}) {
    SCOPED_TRACE(vanilla ? "--vanilla" : "without --vanilla");
    std::vector<std::string> arguments = {"-f", "json", "music.wad"};
    if (vanilla) arguments.insert(arguments.begin(), "--vanilla");
    const RunResult run = check(dir, arguments);
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 3u);
    const Expected expected[] = {
        {"music.wad:D_ZERO", vanilla ? std::vector<std::pair<std::string, std::string>>{{"midi-format-0", "error"}}
                                     : std::vector<std::pair<std::string, std::string>>{}},
        {"music.wad:D_CUT", {{"midi-damaged", "error"}, {"midi-damaged", "error"}, {"hanging-note", "warning"}}},
        {"music.wad:D_BEND", {{"bend-range", "warning"}}},
    };
    for (std::size_t i = 0; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i]["file"], expected[i].lump);
      EXPECT_EQ(objects[i]["source"], "midi");
      EXPECT_EQ(checksOf(objects[i]), expected[i].checks) << expected[i].lump;
    }
    EXPECT_EQ(objects[1]["diagnostics"][0]["message"], "1 track ends inside an event, which was dropped");
    EXPECT_EQ(objects[2]["diagnostics"][0]["message"],
              "MIDI channel 0 bends with a pitch-bend range of 1 semitone (RPN 0); MUS bends 2 semitones at most, so "
              "its bends play wider than written");
  }
}

}  // namespace
}  // namespace scorevue::testing
