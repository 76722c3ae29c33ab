// scoreconv as a user runs it: the usage errors and statuses, where each
// output goes and what it is named, the refusals that keep existing files
// and the input safe, and failed writes that leave nothing behind. Every
// MIDI file written is read back with midicsv.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "support/case_file.h"
#include "support/hex_score.h"
#include "support/run_binary.h"
#include "support/wad_writer.h"
#if defined(SCOREVUE_HAVE_LIBZIP)
#include "support/zip_writer.h"
#endif

namespace scorevue::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

RunResult conv(const fs::path& directory, const std::vector<std::string>& arguments, RunSetup setup = {}) {
  setup.workingDirectory = directory;
  return runBinary(scoreconvBinary(), arguments, setup);
}

Bytes score(std::string_view events = "60") { return scoreOfEvents(events); }

const Bytes kMidiFile = parseHexBytes("\"MThd\" 00 00 00 06 00 00 00 01 00 46 \"MTrk\" 00 00 00 04 00 FF 2F 00");

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The files of a folder, hidden ones (temporary files) included.
std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// What midicsv makes of a MIDI file: it parses, and is of format 0 with one
// track at 70 ticks a quarter note.
void expectMidi(const fs::path& file) {
  SCOPED_TRACE(file.string());
  const RunResult csv = runBinary("/usr/bin/midicsv", {file.string()});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "0, 0, Header, 0, 1, 70");
  EXPECT_NE(csv.out.find("End_of_file"), std::string::npos);
}

TEST(ScoreconvUsage, HelpAndVersion) {
  TempDir dir;
  const RunResult help = conv(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: scoreconv [OPTION]... FILE...\n")) << help.out;
  const RunResult version = conv(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "scoreconv " + std::string(kPackageVersion) + "\n");
}

TEST(ScoreconvUsage, StatusesAndMessages) {
  TempDir dir;
  dir.write("SONG.MUS", score());
  dir.write("TUNE.MID", kMidiFile);
  dir.write("JUNK.MUS", {'n', 'o', 't', ' ', 'a', ' ', 's', 'c', 'o', 'r', 'e'});
  dir.write("MUSIC.WAD", makeWad({{"D_MIDI", kMidiFile}}));
  const std::string help = "Try 'scoreconv --help' for more information.\n";
  const std::string left = "1 MIDI lump left as it was (-t mid writes it out as it is, -t mus converts it)\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;  // the whole of standard error, when not empty
  } cases[] = {
      {{}, 3, "scoreconv: no FILE given\n" + help},
      {{"-", "-"}, 3, "scoreconv: - (standard input) given more than once\n" + help},
      {{"--rate=0", "SONG.MUS"}, 3, "scoreconv: --rate wants a number from 1 to 65535, not '0'\n" + help},
      {{"--rate=65536", "SONG.MUS"}, 3, "scoreconv: --rate wants a number from 1 to 65535, not '65536'\n" + help},
      {{"-j", "0", "SONG.MUS"}, 3, "scoreconv: --jobs wants a number from 1 to 1024, not '0'\n" + help},
      {{"--to=wav", "SONG.MUS"}, 3, "scoreconv: unknown output format 'wav' (mid or mus)\n" + help},
      {{"--bogus", "SONG.MUS"}, 3, ""},
      {{"MISSING.MUS"}, 2, "MISSING.MUS: error: No such file or directory\n"},
      {{"JUNK.MUS"}, 2, "JUNK.MUS: error: not a MUS score\n"},
      {{"TUNE.MID", "-o", "-"}, 0, ""},
      {{"MUSIC.WAD:D_MIDI", "-o", "-"}, 0, ""},
      {{"MUSIC.WAD"}, 1, "MUSIC.WAD: note: " + left},
      {{"-q", "MUSIC.WAD"}, 1, ""},
      {{"SONG.MUS", "-o", "-", "MUSIC.WAD"},
       2,
       "SONG.MUS: error: standard output takes one score, not several\n"
       "MUSIC.WAD: note: " +
           left},
      {{"SONG.MUS", "-o", "-", "-t", "mid", "MUSIC.WAD"},
       2,
       "SONG.MUS: error: standard output takes one score, not several\n"
       "MUSIC.WAD:D_MIDI: error: standard output takes one score, not several\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    const RunResult result = conv(dir.path(), c.arguments);
    EXPECT_EQ(result.status, c.status);
    if (c.status == 3) {
      EXPECT_TRUE(result.err.ends_with(help)) << result.err;
    }
    if (!c.err.empty() || c.status != 3) {
      EXPECT_EQ(result.err, c.err);
    }
  }
  // None of them wrote anything.
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"SONG.MUS", "TUNE.MID", "JUNK.MUS", "MUSIC.WAD"}));
}

TEST(ScoreconvNaming, FilesGoWhereTheOptionsSay) {
  TempDir dir;
  fs::create_directories(dir.path() / "in");
  dir.write("in/SONG.MUS", score());
  dir.write("in/tune.lmp", score());
  fs::create_directories(dir.path() / "there");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> written;
  } cases[] = {
      {{"in/SONG.MUS"}, {"SONG.mid"}},  // the base name, in the current folder
      {{"in/SONG.MUS", "-o", "out.mid"}, {"out.mid"}},
      {{"in/SONG.MUS", "-o", "there"}, {"there/SONG.mid"}},  // a folder that exists
      {{"in/SONG.MUS", "-o", "made/"}, {"made/SONG.mid"}},   // one that is made
      {{"in/SONG.MUS", "in/tune.lmp", "-o", "deep/er"}, {"deep/er/SONG.mid", "deep/er/tune.mid"}},
      {{"in/SONG.MUS", "in/tune.lmp"}, {"SONG.mid", "tune.mid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const RunResult result = conv(dir.path(), c.arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const std::string& written : c.written) {
      expectMidi(dir.path() / written);
      fs::remove(dir.path() / written);
    }
  }
}

// Every MUS lump of an archive, named by its lump name; its MIDI lump
// left as it was and counted; what is neither passed over without a word.
void expectLumpsConverted(const fs::path& dir, const std::string& archive) {
  SCOPED_TRACE(archive);
  const RunResult result = conv(dir, {archive, "-o", "music"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err,
            archive + ": note: 1 MIDI lump left as it was (-t mid writes it out as it is, -t mus converts it)\n");
  EXPECT_EQ(listing(dir / "music"), (std::set<std::string>{"D_INTRO.mid", "D_E1M1.mid"}));
  for (const std::string& name : listing(dir / "music")) expectMidi(dir / "music" / name);
  fs::remove_all(dir / "music");
}

TEST(ScoreconvNaming, EveryScoreOfAWad) {
  TempDir dir;
  dir.write("MUSIC.WAD", makeWad({{"D_INTRO", score()},
                                  {"D_MIDI", kMidiFile},
                                  {"DEMO1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
                                  {"D_E1M1", score("10 3C 00 3C 60")}}));
  expectLumpsConverted(dir.path(), "MUSIC.WAD");
  // A lump named by itself: its lump name.
  const RunResult one = conv(dir.path(), {"MUSIC.WAD:D_E1M1"});
  EXPECT_EQ(one.status, 0) << one.err;
  expectMidi(dir.path() / "D_E1M1.mid");
}

#if defined(SCOREVUE_HAVE_LIBZIP)
TEST(ScoreconvNaming, EveryScoreOfAPk3) {
  TempDir dir;
  Bytes pk3 = makeZip({{"music/D_INTRO.mus", score(), true},
                       {"music/D_MIDI.mid", kMidiFile},
                       {"readme.txt", {'h', 'i', '\n'}},
                       {"music/D_E1M1.lmp", score("10 3C 00 3C 60")}});
  dir.write("MOD.PK3", pk3);
  expectLumpsConverted(dir.path(), "MOD.PK3");
  const RunResult one = conv(dir.path(), {"MOD.PK3:music/D_INTRO.mus"});
  EXPECT_EQ(one.status, 0) << one.err;
  expectMidi(dir.path() / "D_INTRO.mid");
}
#endif

TEST(ScoreconvNaming, ASecondOutputOfOneNameIsRefused) {
  TempDir dir;
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  dir.write("a/SONG.MUS", score());
  dir.write("b/SONG.MUS", score());
  for (const std::string jobs : {"1", "8"}) {
    SCOPED_TRACE(jobs);
    const RunResult result = conv(dir.path(), {"-j", jobs, "a/SONG.MUS", "b/SONG.MUS", "-o", "out"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "b/SONG.MUS: error: out/SONG.mid is also the output of a/SONG.MUS\n");
    expectMidi(dir.path() / "out/SONG.mid");
    // With --force too: the second is no reason to write the name again.
    const Bytes first = readFile(dir.path() / "out/SONG.mid");
    const RunResult forced = conv(dir.path(), {"-f", "-j", jobs, "b/SONG.MUS", "a/SONG.MUS", "-o", "out"});
    EXPECT_EQ(forced.status, 2);
    EXPECT_EQ(forced.err, "a/SONG.MUS: error: out/SONG.mid is also the output of b/SONG.MUS\n");
    EXPECT_EQ(readFile(dir.path() / "out/SONG.mid"), first);
    fs::remove_all(dir.path() / "out");
  }
  // The name is taken by the first even when the first fails as it is
  // converted (a score cut short in its header).
  dir.write("a/CUT.MUS", {'M', 'U', 'S', 0x1A, 0, 0});
  dir.write("b/CUT.MUS", score());
  const RunResult result = conv(dir.path(), {"a/CUT.MUS", "b/CUT.MUS", "-o", "out"});
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.err.starts_with("a/CUT.MUS: error: ")) << result.err;
  EXPECT_TRUE(result.err.ends_with("\nb/CUT.MUS: error: out/CUT.mid is also the output of a/CUT.MUS\n")) << result.err;
  EXPECT_EQ(listing(dir.path() / "out"), std::set<std::string>{});
}

// -o as a user names it: the extension decides the format, one that
// scoreconv does not write is a usage error, and so are several scores
// into one file; nothing is written after a usage error.
TEST(ScoreconvTarget, TheExtensionDecidesTheFormat) {
  TempDir dir;
  dir.write("SONG.MUS", score());
  dir.write("TUNE.MUS", score("10 3C 00 3C 60"));
  dir.write("TWO.WAD", makeWad({{"D_ONE", score()}, {"D_TWO", score()}}));
  dir.write("ONE.WAD", makeWad({{"D_ONE", score()}}));
  const std::string help = "Try 'scoreconv --help' for more information.\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
    std::string made;  // the one file made, or empty for none
  } cases[] = {
      {{"SONG.MUS", "-o", "y.txt"},
       3,
       "scoreconv: -o y.txt: .txt is none of the extensions written (.mid, .midi or .mus, or a .wad archive); a "
       "folder's name may end in /\n" +
           help,
       ""},
      {{"SONG.MUS", "-o", "y.ogg"},
       3,
       "scoreconv: -o y.ogg: .ogg is none of the extensions written (.mid, .midi or .mus, or a .wad archive); a "
       "folder's name may end in /\n" +
           help,
       ""},
      {{"-t", "mus", "SONG.MUS", "-o", "y.mid"},
       3,
       "scoreconv: -o y.mid names a mid file, and -t asks for mus\n" + help,
       ""},
      {{"-t", "mid", "SONG.MUS", "-o", "y.mus"},
       3,
       "scoreconv: -o y.mus names a mus file, and -t asks for mid\n" + help,
       ""},
      {{"SONG.MUS", "TUNE.MUS", "-o", "x.mid"},
       3,
       "scoreconv: -o x.mid is one file, and 2 scores are to be written: name a folder for them\n" + help,
       ""},
      {{"TWO.WAD", "-o", "x.mid"},
       3,
       "scoreconv: -o x.mid is one file, and 2 scores are to be written: name a folder for them\n" + help,
       ""},
      {{"SONG.MUS", "-o", "Y.MID"}, 0, "", "Y.MID"},
      {{"SONG.MUS", "-o", "y.midi"}, 0, "", "y.midi"},
      {{"ONE.WAD", "-o", "one.mid"}, 0, "", "one.mid"},  // one score of an archive: the one file
      {{"SONG.MUS", "-o", "noextension"}, 0, "", "noextension"},
      {{"SONG.MUS", "-o", "new.d/"}, 0, "", "new.d"},  // a folder, by its '/'
  };
  const std::set<std::string> inputs = {"SONG.MUS", "TUNE.MUS", "TWO.WAD", "ONE.WAD"};
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    const RunResult result = conv(dir.path(), c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    std::set<std::string> expected = inputs;
    if (!c.made.empty()) expected.insert(c.made);
    EXPECT_EQ(listing(dir.path()), expected);
    if (c.made == "new.d") {
      expectMidi(dir.path() / "new.d/SONG.mid");
    } else if (!c.made.empty()) {
      expectMidi(dir.path() / c.made);
    }
    if (!c.made.empty()) fs::remove_all(dir.path() / c.made);
  }
  // .mus writes a MUS score: here the rewrite of one with nothing to mend.
  const RunResult mus = conv(dir.path(), {"TUNE.MUS", "-o", "COPY.Mus"});
  EXPECT_EQ(mus.status, 0) << mus.err;
  EXPECT_EQ(readFile(dir.path() / "COPY.Mus"), score("10 3C 00 3C 60"));
}

#if defined(SCOREVUE_HAVE_LIBZIP)
// What unzip, which is no part of scorevue, finds in a ZIP archive: every
// member's CRC checks, and the names in the central directory's order.
std::vector<std::string> unzipNames(const fs::path& archive) {
  const RunResult test = runBinary("/usr/bin/unzip", {"-tq", archive.string()});
  EXPECT_EQ(test.status, 0) << test.out << test.err;
  const RunResult names = runBinary("/usr/bin/unzip", {"-Z1", archive.string()});
  EXPECT_EQ(names.status, 0) << names.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < names.out.size();) {
    const std::size_t end = names.out.find('\n', at);
    lines.push_back(names.out.substr(at, end - at));
    at = end == std::string::npos ? names.out.size() : end + 1;
  }
  return lines;
}

// A member's bytes as unzip inflates them.
Bytes unzipMember(const fs::path& archive, const std::string& member) {
  const RunResult run = runBinary("/usr/bin/unzip", {"-p", archive.string(), member});
  EXPECT_EQ(run.status, 0) << run.err;
  return Bytes(run.out.begin(), run.out.end());
}

// A score never replaces an archive, --force or not: into a PK3 that -o
// names it goes as a member (the one ARCHIVE:NAME finds, else a new
// music/NAME.mus), through a copy renamed into place; everything else in
// the archive stays as it was.
TEST(ScoreconvTarget, AScoreGoesIntoAPk3AsAMember) {
  TempDir dir;
  const Bytes format1 = parseHexBytes(
      "\"MThd\" 00 00 00 06 00 01 00 02 00 46 \"MTrk\" 00 00 00 04 00 FF 2F 00"
      " \"MTrk\" 00 00 00 0C 00 90 3C 40 20 80 3C 00 00 FF 2F 00");
  dir.write("fmt1.mid", format1);
  const Bytes readme(22000, 'r');
  const Bytes pk3 = makeZip({{"music/D_RUNNIN.mus", score(), true}, {"readme.txt", readme}});
  ASSERT_EQ(conv(dir.path(), {"-t", "mus", "fmt1.mid", "-o", "alone.mus"}).status, 0);
  const Bytes converted = readFile(dir.path() / "alone.mus");
  fs::remove(dir.path() / "alone.mus");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> members;  // as unzip lists them afterwards
    std::string written;               // the member that holds the converted score
  } cases[] = {
      {{"-t", "mus", "fmt1.mid", "-o", "m3.pk3", "-f"},
       {"music/D_RUNNIN.mus", "readme.txt", "music/fmt1.mus"},
       "music/fmt1.mus"},
      {{"-t", "mus", "fmt1.mid", "-o", "m3.pk3:D_RUNNIN"}, {"music/D_RUNNIN.mus", "readme.txt"}, "music/D_RUNNIN.mus"},
      {{"fmt1.mid", "-o", "m3.pk3:d_runnin"}, {"music/D_RUNNIN.mus", "readme.txt"}, "music/D_RUNNIN.mus"},
      {{"fmt1.mid", "-o", "m3.pk3:sub/new.lmp"}, {"music/D_RUNNIN.mus", "readme.txt", "sub/new.lmp"}, "sub/new.lmp"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    dir.write("m3.pk3", pk3);
    const RunResult result = conv(dir.path(), c.arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(unzipNames(dir.path() / "m3.pk3"), c.members);
    EXPECT_EQ(unzipMember(dir.path() / "m3.pk3", c.written), converted);
    EXPECT_EQ(unzipMember(dir.path() / "m3.pk3", "readme.txt"), readme);
    if (c.written != "music/D_RUNNIN.mus") {
      EXPECT_EQ(unzipMember(dir.path() / "m3.pk3", "music/D_RUNNIN.mus"), score());
    }
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"fmt1.mid", "m3.pk3"}));
  }
  // A write that fails part way (the disk full) leaves the old archive whole.
  dir.write("m3.pk3", pk3);
  RunSetup limited;
  limited.fileSizeLimit = 8192;
  const RunResult full = conv(dir.path(), {"-t", "mus", "fmt1.mid", "-o", "m3.pk3"}, limited);
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "m3.pk3: error: cannot be written: File too large\n");
  EXPECT_EQ(readFile(dir.path() / "m3.pk3"), pk3);
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"fmt1.mid", "m3.pk3"}));
}

// What is refused, with every file left as it was: MIDI into a PK3, a
// member of an archive that is not there, and an archive that has an
// output's name in the folder.
TEST(ScoreconvTarget, AnArchiveIsNeverReplacedByAScore) {
  TempDir dir;
  dir.write("SONG.MUS", score());
  const Bytes pk3 = makeZip({{"music/D_RUNNIN.mus", score(), true}});
  dir.write("m3.pk3", pk3);
  const Bytes pwad = makeWad({{"D_INTRO", score()}});
  fs::create_directories(dir.path() / "out");
  dir.write("out/SONG.mid", pwad);
  const std::string help = "Try 'scoreconv --help' for more information.\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {{"-t", "mid", "SONG.MUS", "-o", "m3.pk3", "-f"},
       3,
       "scoreconv: scores go into a PK3 archive as MUS scores: --to=mid cannot go with -o m3.pk3\n" + help},
      {{"SONG.MUS", "-o", "m4.pk3:D_RUNNIN"},
       3,
       "scoreconv: -o m4.pk3:D_RUNNIN names a member of m4.pk3, which is no archive this tool writes into\n" + help},
      {{"SONG.MUS", "-o", "out", "-f"},
       2,
       "SONG.MUS: error: out/SONG.mid is a WAD archive, which a score never replaces (--force or not)\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    const RunResult result = conv(dir.path(), c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(readFile(dir.path() / "m3.pk3"), pk3);
    EXPECT_EQ(readFile(dir.path() / "out/SONG.mid"), pwad);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"SONG.MUS", "m3.pk3", "out"}));
    EXPECT_EQ(listing(dir.path() / "out"), std::set<std::string>{"SONG.mid"});
  }
}

// Of a PK3's root D_RUNNIN.lmp and its music/d_runnin.mid, scoreconv takes
// the one MOD.PK3:D_RUNNIN names (the last), and says which it skipped;
// output names that differ only in case clash.
TEST(ScoreconvTarget, OneLumpNameOneOutputWhateverTheCase) {
  TempDir dir;
  dir.write("TUNE.MID", kMidiFile);
  dir.write("MOD.PK3", makeZip({{"D_RUNNIN.lmp", score(), true},
                                {"music/d_runnin.mid", kMidiFile, true},
                                {"music/D_INTRO.mus", score("10 3C 00 3C 60")}}));
  const RunResult alone = conv(dir.path(), {"-t", "mus", "TUNE.MID", "-o", "alone.mus"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  const RunResult named = conv(dir.path(), {"-t", "mus", "MOD.PK3:D_RUNNIN", "-o", "named.mus"});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(readFile(dir.path() / "named.mus"), readFile(dir.path() / "alone.mus"));

  const std::string skipped = "MOD.PK3:D_RUNNIN.lmp: note: skipped: MOD.PK3:D_RUNNIN is MOD.PK3:music/d_runnin.mid\n";
  const RunResult whole = conv(dir.path(), {"-t", "mus", "MOD.PK3", "-o", "out"});
  EXPECT_EQ(whole.status, 1);
  EXPECT_EQ(whole.err, skipped);
  EXPECT_EQ(listing(dir.path() / "out"), (std::set<std::string>{"d_runnin.mus", "D_INTRO.mus"}));
  EXPECT_EQ(readFile(dir.path() / "out/d_runnin.mus"), readFile(dir.path() / "alone.mus"));
  // To MIDI the skipped score is not converted either, and the MIDI lump
  // taken is left as it was, which is said.
  const RunResult midi = conv(dir.path(), {"MOD.PK3", "-o", "mid"});
  EXPECT_EQ(midi.status, 1);
  EXPECT_EQ(midi.err, skipped +
                          "MOD.PK3: note: 1 MIDI lump left as it was (-t mid writes it out as it is, -t mus converts "
                          "it)\n");
  EXPECT_EQ(listing(dir.path() / "mid"), std::set<std::string>{"D_INTRO.mid"});

  // Two arguments whose outputs differ only in case: the second is refused.
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  dir.write("a/D_RUNNIN.mus", score());
  dir.write("b/d_runnin.mus", score());
  const RunResult clash = conv(dir.path(), {"a/D_RUNNIN.mus", "b/d_runnin.mus", "-o", "case"});
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err,
            "b/d_runnin.mus: error: case/d_runnin.mid is also the output of a/D_RUNNIN.mus (case/D_RUNNIN.mid: names "
            "that differ only in case clash)\n");
  EXPECT_EQ(listing(dir.path() / "case"), std::set<std::string>{"D_RUNNIN.mid"});
}
#endif

// MIDI, or a mended MUS score, is refused on a terminal, as gzip refuses
// to write compressed data to one; to a file or a pipe it goes.
TEST(ScoreconvTarget, NoBinaryOutputToATerminal) {
  TempDir dir;
  dir.write("SONG.MUS", score());
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string terminal = ::ttyname(slave);
  RunSetup setup;
  setup.stdoutPath = terminal;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"SONG.MUS", "-o", "-"}, {"-t", "mus", "-f", "SONG.MUS", "-o", "-"}}) {
    const RunResult refused = conv(dir.path(), arguments, setup);
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err,
              "scoreconv: standard output is a terminal, and binary output is not written to one: redirect it to a "
              "file or a pipe, or name a file with -o\nTry 'scoreconv --help' for more information.\n");
  }
  // Nothing reached the terminal.
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char byte = 0;
  EXPECT_EQ(::read(master, &byte, 1), -1);
  ::close(slave);
  ::close(master);
  EXPECT_EQ(listing(dir.path()), std::set<std::string>{"SONG.MUS"});
}

TEST(ScoreconvOutput, StandardOutput) {
  TempDir dir;
  dir.write("SONG.MUS", score());
  const RunResult result = conv(dir.path(), {"SONG.MUS", "-o", "-"});
  EXPECT_EQ(result.status, 0) << result.err;
  ASSERT_TRUE(result.out.starts_with("MThd")) << result.out;
  dir.write("piped.mid", Bytes(result.out.begin(), result.out.end()));
  expectMidi(dir.path() / "piped.mid");
  // From standard input, on a pipe, to standard output.
  RunSetup piped;
  piped.stdinPieces = {score()};
  const RunResult through = conv(dir.path(), {"-", "-o", "-"}, piped);
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_TRUE(through.out.starts_with("MThd"));
  // Standard output that cannot be written.
  RunSetup full;
  full.stdoutPath = "/dev/full";
  const RunResult failed = conv(dir.path(), {"SONG.MUS", "-o", "-"}, full);
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.err, "SONG.MUS: error: cannot write standard output: No space left on device\n");
}

TEST(ScoreconvOutput, AnExistingFileIsKeptWithoutForce) {
  TempDir dir;
  dir.write("SONG.MUS", score());
  const Bytes kept = {'k', 'e', 'e', 'p'};
  dir.write("SONG.mid", kept);
  const RunResult refused = conv(dir.path(), {"SONG.MUS"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "SONG.MUS: error: SONG.mid exists (use --force to overwrite it)\n");
  EXPECT_EQ(readFile(dir.path() / "SONG.mid"), kept);
  const RunResult forced = conv(dir.path(), {"--force", "SONG.MUS"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  expectMidi(dir.path() / "SONG.mid");
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"SONG.MUS", "SONG.mid"}));
}

TEST(ScoreconvOutput, TheInputIsNeverOverwritten) {
  TempDir dir;
  const Bytes song = score("10 3C 00 3C 60");
  dir.write("SONG.MUS", song);
  dir.write("SONG.mid", song);  // a MUS score named as MIDI
  const Bytes wad = makeWad({{"D_INTRO", song}});
  dir.write("MUSIC.WAD", wad);
  fs::create_symlink("SONG.MUS", dir.path() / "link.mid");
  fs::create_hard_link(dir.path() / "SONG.MUS", dir.path() / "hard.mid");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"-f", "SONG.MUS", "-o", "SONG.MUS"}, "SONG.MUS: error: SONG.MUS is the input\n"},
      {{"-f", "--to=mid", "SONG.MUS", "-o", "SONG.MUS"}, "SONG.MUS: error: SONG.MUS is the input\n"},
      {{"-f", "SONG.MUS", "-o", "link.mid"}, "SONG.MUS: error: link.mid is the input\n"},
      {{"-f", "SONG.MUS", "-o", "hard.mid"}, "SONG.MUS: error: hard.mid is the input\n"},
      {{"-f", "SONG.mid"}, "SONG.mid: error: SONG.mid is the input\n"},
      // A MIDI output over the input archive is a usage error now (scoreconv_wad_test.cpp).
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const RunResult result = conv(dir.path(), c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(readFile(dir.path() / "SONG.MUS"), song);
    EXPECT_EQ(readFile(dir.path() / "SONG.mid"), song);
    EXPECT_EQ(readFile(dir.path() / "MUSIC.WAD"), wad);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.mid"));
  }
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"SONG.MUS", "SONG.mid", "MUSIC.WAD", "link.mid", "hard.mid"}));
}

TEST(ScoreconvOutput, AFailedWriteLeavesNothing) {
  TempDir dir;
  dir.write("SONG.MUS", score());
  dir.write("MUSIC.WAD", makeWad({{"D_INTRO", score()}, {"D_E1M1", score()}}));
  dir.write("plain", {'x'});
  // A device that exists is written in place; it fails as it is written.
  const RunResult full = conv(dir.path(), {"SONG.MUS", "-o", "/dev/full"});
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "SONG.MUS: error: cannot write /dev/full: No space left on device\n");
  // A folder that cannot be made, as its parent is a file: each output says so.
  const RunResult notFolder = conv(dir.path(), {"MUSIC.WAD", "-o", "plain/music"});
  EXPECT_EQ(notFolder.status, 2);
  EXPECT_EQ(notFolder.err,
            "MUSIC.WAD:D_INTRO: error: cannot write plain/music/D_INTRO.mid: Not a directory\n"
            "MUSIC.WAD:D_E1M1: error: cannot write plain/music/D_E1M1.mid: Not a directory\n");
  const RunResult notFile = conv(dir.path(), {"SONG.MUS", "-o", "plain/SONG.mid"});
  EXPECT_EQ(notFile.status, 2);
  EXPECT_EQ(notFile.err, "SONG.MUS: error: cannot write plain/SONG.mid: Not a directory\n");
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"SONG.MUS", "MUSIC.WAD", "plain"}));
}

TEST(ScoreconvOutput, AWriteThatFailsPartWayLeavesNothing) {
  TempDir dir;
  dir.write("SONG.MUS", score());
  dir.write("MUSIC.WAD", makeWad({{"D_INTRO", score()}, {"D_E1M1", score()}}));
  const Bytes kept = {'k', 'e', 'e', 'p'};
  dir.write("D_INTRO.mid", kept);
  // Files of at most 16 bytes: every output fails after its first bytes.
  RunSetup limited;
  limited.fileSizeLimit = 16;
  const RunResult one = conv(dir.path(), {"SONG.MUS"}, limited);
  EXPECT_EQ(one.status, 2);
  EXPECT_EQ(one.err, "SONG.MUS: error: cannot write SONG.mid: File too large\n");
  // An output that exists is kept whole, even with --force.
  const RunResult each = conv(dir.path(), {"-f", "MUSIC.WAD"}, limited);
  EXPECT_EQ(each.status, 2);
  EXPECT_EQ(each.err,
            "MUSIC.WAD:D_INTRO: error: cannot write D_INTRO.mid: File too large\n"
            "MUSIC.WAD:D_E1M1: error: cannot write D_E1M1.mid: File too large\n");
  EXPECT_EQ(readFile(dir.path() / "D_INTRO.mid"), kept);
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"SONG.MUS", "MUSIC.WAD", "D_INTRO.mid"}));
}

TEST(ScoreconvOutput, AFolderWithoutWritePermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "run as root, whom permissions do not stop; the other failures are tested";
  TempDir dir;
  dir.write("SONG.MUS", score());
  fs::create_directories(dir.path() / "locked");
  ::chmod((dir.path() / "locked").c_str(), 0555);
  const RunResult result = conv(dir.path(), {"SONG.MUS", "-o", "locked/SONG.mid"});
  ::chmod((dir.path() / "locked").c_str(), 0755);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "SONG.MUS: error: cannot write locked/SONG.mid: Permission denied\n");
  EXPECT_EQ(listing(dir.path() / "locked"), std::set<std::string>{});
}

// What only the real converter writes: notes, and bytes that depend on the score.
TEST(ScoreconvConverted, NotesOnWhatWasDropped) {
  TempDir dir;
  dir.write("SONG.MUS", score("40 0C 05 60"));  // controller 12, which MUS does not define
  const RunResult noted = conv(dir.path(), {"SONG.MUS"});
  EXPECT_EQ(noted.status, 1);
  EXPECT_TRUE(noted.err.starts_with("SONG.MUS: note: ")) << noted.err;
  EXPECT_EQ(std::count(noted.err.begin(), noted.err.end(), '\n'), 1) << noted.err;
  expectMidi(dir.path() / "SONG.mid");
  const RunResult quiet = conv(dir.path(), {"-q", "-f", "SONG.MUS"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, "");
}

TEST(ScoreconvConverted, MidiFilesAndLumpsBecomeScores) {
  TempDir dir;
  // A note of 70 ticks at 70 a quarter (0.5 s) after a text event.
  dir.write("TUNE.MID", parseHexBytes("\"MThd\" 00 00 00 06 00 00 00 01 00 46 \"MTrk\" 00 00 00 11"
                                      " 00 FF 01 01 41  00 90 3C 64  46 80 3C 40  00 FF 2F 00"));
  dir.write("BAD.MID", parseHexBytes("\"MThd\" 00 00 00 06 00 00 00 01 00 46 \"MTrk\" 00 00 00 04 00 F4 2F 00"));
  dir.write("MUSIC.WAD", makeWad({{"D_INTRO", score()}, {"D_MIDI", kMidiFile}}));
  const RunResult tune = conv(dir.path(), {"TUNE.MID"});
  EXPECT_EQ(tune.status, 1);
  EXPECT_EQ(tune.err, "TUNE.MID: note: 1 meta event was dropped\n");
  EXPECT_EQ(readFile(dir.path() / "TUNE.mus"),
            parseHexBytes("\"MUS\" 1A  07 00  12 00  01 00  00 00  01 00  00 00  00 00  90 BC 64 46  00 3C  60"));
  const RunResult bad = conv(dir.path(), {"BAD.MID"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "BAD.MID: error: at offset 0x17: the status byte 0xF4, which a MIDI file does not define\n");
  EXPECT_FALSE(fs::exists(dir.path() / "BAD.mus"));
  // In a whole archive without -t, MIDI lumps are left as they were, and
  // counted; -t mid writes them out byte for byte, as a named one is.
  const RunResult left = conv(dir.path(), {"MUSIC.WAD", "-o", "mid"});
  EXPECT_EQ(left.status, 1);
  EXPECT_EQ(left.err,
            "MUSIC.WAD: note: 1 MIDI lump left as it was (-t mid writes it out as it is, -t mus converts it)\n");
  EXPECT_EQ(listing(dir.path() / "mid"), (std::set<std::string>{"D_INTRO.mid"}));
  const RunResult copied = conv(dir.path(), {"-t", "mid", "MUSIC.WAD", "-o", "all"});
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(listing(dir.path() / "all"), (std::set<std::string>{"D_INTRO.mid", "D_MIDI.mid"}));
  EXPECT_EQ(readFile(dir.path() / "all" / "D_MIDI.mid"), kMidiFile);
  const RunResult named = conv(dir.path(), {"-t", "mid", "TUNE.MID", "-o", "same.mid"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(readFile(dir.path() / "same.mid"), readFile(dir.path() / "TUNE.MID"));
  // With -t mus, the MUS lumps are mended copies too: D_INTRO plays nothing,
  // which cannot be mended, so it comes out as it is, with the note.
  const RunResult lumps = conv(dir.path(), {"-t", "mus", "MUSIC.WAD", "-o", "mus"});
  EXPECT_EQ(lumps.status, 1);
  EXPECT_EQ(lumps.err, "MUSIC.WAD:D_INTRO: note: not mended: the score plays no note [empty]\n");
  EXPECT_EQ(listing(dir.path() / "mus"), (std::set<std::string>{"D_INTRO.mus", "D_MIDI.mus"}));
  EXPECT_EQ(readFile(dir.path() / "mus" / "D_INTRO.mus"), score());
  EXPECT_EQ(readFile(dir.path() / "mus" / "D_MIDI.mus"),
            parseHexBytes("\"MUS\" 1A  01 00  10 00  00 00  00 00  00 00  00 00  60"));
}

// A damaged score rewritten: a volume of 200 and a note never released.
TEST(ScoreconvConverted, AMendedRewriteOfADamagedScore) {
  TempDir dir;
  dir.write("BROKEN.MUS", score("90 BC C8 46  60"));  // play 60 at volume 200; delay 70; end
  dir.write("CLEAN.MUS", score("90 BC 64 46  00 3C  60"));
  const RunResult mended = conv(dir.path(), {"-t", "mus", "BROKEN.MUS", "-o", "FIXED.MUS"});
  EXPECT_EQ(mended.status, 1);
  EXPECT_NE(mended.err.find("BROKEN.MUS: note: clamped 1 value above 127 to 127 [value-range]\n"), std::string::npos)
      << mended.err;
  EXPECT_NE(
      mended.err.find("BROKEN.MUS: note: released 1 note still sounding at the end of the score [hanging-note]\n"),
      std::string::npos)
      << mended.err;
  // The volume clamped, the release put before the end, the length set.
  EXPECT_EQ(readFile(dir.path() / "FIXED.MUS"),
            parseHexBytes("\"MUS\" 1A  07 00  12 00  01 00  00 00  01 00  00 00  00 00  90 BC 7F 46  00 3C  60"));
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult checked = runBinary(scorecheckBinary(), {"-q", "FIXED.MUS"}, setup);
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out, "");
  // A score with nothing to mend comes out byte for byte the same.
  const RunResult same = conv(dir.path(), {"-t", "mus", "CLEAN.MUS", "-o", "COPY.MUS"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.err, "");
  EXPECT_EQ(readFile(dir.path() / "COPY.MUS"), readFile(dir.path() / "CLEAN.MUS"));
}

TEST(ScoreconvConverted, TheSameBytesForAnyNumberOfJobs) {
  TempDir dir;
  std::vector<LumpBytes> lumps;
  for (int i = 0; i < 40; ++i) {
    std::string events;
    for (int n = 0; n <= i % 7; ++n)
      events += "90 " + std::to_string(30 + n) + " 05 00 " + std::to_string(30 + n) + " ";
    lumps.push_back({"D_S" + std::to_string(i), score(events + "60")});
  }
  lumps.push_back({"D_BAD", score("40 0C 05 60")});
  dir.write("MANY.WAD", makeWad(lumps));
  const RunResult one = conv(dir.path(), {"-j", "1", "MANY.WAD", "-o", "one"});
  const RunResult eight = conv(dir.path(), {"-j", "8", "MANY.WAD", "-o", "eight"});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(eight.status, 1);
  EXPECT_EQ(one.err, eight.err);
  ASSERT_EQ(listing(dir.path() / "one"), listing(dir.path() / "eight"));
  EXPECT_EQ(listing(dir.path() / "one").size(), lumps.size());
  for (const std::string& name : listing(dir.path() / "one")) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(dir.path() / "one" / name), readFile(dir.path() / "eight" / name));
    expectMidi(dir.path() / "one" / name);
  }
}

}  // namespace
}  // namespace scorevue::testing
