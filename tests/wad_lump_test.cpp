// Scores inside WAD archives, named ARCHIVE:LUMP: every case file's score,
// wrapped as a lump between others, lists as its loose file does; damaged
// archives give their status and never a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/case_file.h"
#include "support/run_binary.h"
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Lumps whose bytes would decode as events, were the range not kept.
const LumpBytes kBefore = {"D_BEFORE", parseHexBytes("00 3C 80 3C 05 10 30 45 03 64")};
const LumpBytes kAfter = {"D_AFTER", parseHexBytes("00 3C 90 3C 05 60 80 3C")};
const LumpBytes kMarker = {"S_START", {}};

// The scorevue cases whose arguments name their score once: each is run
// again with the score as a lump of a WAD archive.
std::vector<std::filesystem::path> casesWithScores() {
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CASES_DIR)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".case") continue;
    const CaseFile c = readCaseFile(entry.path());
    if (c.tool == "scorevue" && c.score && std::count(c.arguments.begin(), c.arguments.end(), c.scoreFileName) == 1)
      cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

class WrappedCase : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(WrappedCase, ListsAsTheLooseFile) {
  const CaseFile c = readCaseFile(GetParam());
  TempDir dir;
  dir.write("music.wad", makeWad({kBefore, kMarker, {"D_CASE", *c.score}, kAfter}));
  std::vector<std::string> arguments = c.arguments;
  std::replace(arguments.begin(), arguments.end(), c.scoreFileName, std::string("music.wad:D_CASE"));
  std::string expected = c.expectedStdout;
  const std::string fileLine = "File\t\t\t" + upper(c.scoreFileName) + "\n";
  if (const auto at = expected.find(fileLine); at != std::string::npos)
    expected.replace(at, fileLine.size(), "File\t\t\tMUSIC.WAD:D_CASE\n");
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runScorevue(arguments, setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, kExpectedBanner);
  EXPECT_EQ(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WrappedCase, ::testing::ValuesIn(casesWithScores()), [](const auto& param) {
  std::string name = std::filesystem::relative(param.param, CASES_DIR).replace_extension().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// A score of one note, and its listing under /N.
const std::vector<std::uint8_t> kSong =
    parseHexBytes("\"MUS\" 1A  05 00  10 00  01 00  00 00  00 00  00 00  10 3C  00 3C  60");
const std::string kSongListing =
    "000010:  10 3C\t\t#0: play note 60 (C-5)\n"
    "000012:  00 3C\t\t#0: release note 60 (C-5)\n"
    "000014:  60 \t\t#0: end of score\n";
const std::vector<std::uint8_t> kOtherSong = parseHexBytes("\"MUS\" 1A  01 00  10 00  01 00  00 00  00 00  00 00  61");
const std::string kOtherSongListing = "000010:  61 \t\t#1: end of score\n";

std::vector<std::uint8_t> withWord(std::vector<std::uint8_t> wad, std::size_t at, std::uint32_t value) {
  putLittleEndian32(wad, at, value);
  return wad;
}

struct DamagedArchive {
  const char* name;
  std::vector<std::uint8_t> archive;
  const char* lump;
  int status;
  std::string out;  // the whole standard output
};

std::vector<DamagedArchive> damagedArchives() {
  const std::vector<std::uint8_t> plain = makeWad({kBefore, {"D_SONG", kSong}});
  // The directory first, so that the score is the last bytes of the file.
  const std::vector<std::uint8_t> songLast = makeWad({kBefore, {"D_SONG", kSong}}, true);
  const std::size_t songEntry = 12 + 16;  // in songLast
  const std::size_t plainDirectory = 12 + kBefore.bytes.size() + kSong.size();
  std::vector<std::uint8_t> cutSong = songLast;
  cutSong.resize(cutSong.size() - 1);  // the end of score is gone
  const std::string cantOpen = "Can't open file MUSIC.WAD:D_SONG\n";
  return {
      {"whole", plain, "D_SONG", 0, kSongListing},
      {"count of 2^31-1", withWord(plain, 4, 0x7FFFFFFF), "D_SONG", 0, kSongListing},
      {"negative count", withWord(plain, 4, 0xFFFFFFFF), "D_SONG", 4, cantOpen},
      {"count past the directory's end", withWord(plain, 4, 3), "D_SONG", 0, kSongListing},
      {"negative directory offset", withWord(plain, 8, 0x80000000), "D_SONG", 4, cantOpen},
      {"directory offset past the end", withWord(plain, 8, 100000), "D_SONG", 4, cantOpen},
      {"directory cut by the end", withWord(plain, 8, static_cast<std::uint32_t>(plainDirectory + 8)), "D_SONG", 4,
       cantOpen},
      {"negative lump offset", withWord(songLast, songEntry, 0xFFFFFFF0), "D_SONG", 4, cantOpen},
      {"lump offset past the end", withWord(songLast, songEntry, 5000), "D_SONG", 4, cantOpen},
      {"lump offset at the end", withWord(songLast, songEntry, static_cast<std::uint32_t>(songLast.size())), "D_SONG",
       4, cantOpen},
      {"negative lump size", withWord(songLast, songEntry + 4, 0xFFFFFFFF), "D_SONG", 4, cantOpen},
      {"lump size past the end", withWord(songLast, songEntry + 4, 0x7FFFFFFF), "D_SONG", 0, kSongListing},
      {"lump cut by the end", withWord(cutSong, songEntry + 4, 21), "D_SONG", 0,
       "000010:  10 3C\t\t#0: play note 60 (C-5)\n000012:  00 3C\t\t#0: release note 60 (C-5)\n"},
      {"eight-character name", makeWad({kBefore, {"D_EIGHTS", kSong}}), "D_EIGHTS", 0, kSongListing},
      {"name asked in lower case", plain, "d_song", 0, kSongListing},
      {"name stored in lower case", makeWad({{"d_song", kSong}}), "D_SONG", 0, kSongListing},
      {"repeated name: the last is meant", makeWad({{"D_SONG", kSong}, kBefore, {"D_SONG", kOtherSong}}), "D_SONG", 0,
       kOtherSongListing},
      {"no lump of that name", plain, "D_NOPE", 4, "Can't open file MUSIC.WAD:D_NOPE\n"},
      {"zero lumps", makeWad({}), "D_SONG", 4, cantOpen},
      {"not a WAD", parseHexBytes("\"JUNK\" 00 00 00 00 00 00 00 00"), "D_SONG", 4, cantOpen},
      {"shorter than a header", parseHexBytes("\"PWAD\" 01"), "D_SONG", 4, cantOpen},
      {"a lump that is no score", makeWad({{"D_SONG", parseHexBytes("\"MThd\" 00 00 00 06")}}), "D_SONG", 5,
       "Bad file.\n"},
      {"a marker", makeWad({kMarker}), "S_START", 5, "Bad file.\n"},
  };
}

TEST(DamagedArchives, StatusAndOutput) {
  for (const DamagedArchive& c : damagedArchives()) {
    TempDir dir;
    dir.write("music.wad", c.archive);
    RunSetup setup;
    setup.workingDirectory = dir.path();
    setup.timeoutMilliseconds = 5000;
    const RunResult run = runScorevue({std::string("music.wad:") + c.lump, "/N"}, setup);
    EXPECT_FALSE(run.timedOut) << c.name;
    EXPECT_EQ(run.signal, 0) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

// The archive is found by the rules of any file name: as typed, then upper-cased.
TEST(ArchiveLumps, ArchiveNameUpperCased) {
  TempDir dir;
  dir.write("MUSIC.WAD", makeWad({{"D_SONG", kSong}}));
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runScorevue({"music.wad:d_song"}, setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "File\t\t\tMUSIC.WAD:D_SONG\n");
}

// A file whose name really is ARCHIVE:LUMP is listed as that file.
TEST(ArchiveLumps, RealFileOfThatNameWins) {
  TempDir dir;
  dir.write("music.wad", makeWad({{"D_SONG", kSong}}));
  dir.write("music.wad:D_SONG", kOtherSong);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runScorevue({"music.wad:D_SONG", "/N"}, setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kOtherSongListing);
}

// An archive named alone is no score; standard error says how to name one.
TEST(ArchiveLumps, ArchiveAloneTellsHowToNameALump) {
  TempDir dir;
  dir.write("music.wad",
            makeWad({kBefore, kMarker, {"D_INTRO", kSong}, {"D_E1M1", kOtherSong}, {"D_INTRO", kOtherSong}, kAfter}));
  dir.write("empty.wad", makeWad({kBefore}));
  dir.write("one.wad", makeWad({{"d_one", kSong}}));
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const struct {
    const char* archive;
    std::string hint;
  } cases[] = {
      {"music.wad", "MUSIC.WAD is a WAD archive with 2 MUS scores; name one as MUSIC.WAD:D_E1M1\n"},
      {"empty.wad", "EMPTY.WAD is a WAD archive with no MUS scores\n"},
      {"one.wad", "ONE.WAD is a WAD archive with 1 MUS score; name it as ONE.WAD:D_ONE\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = runScorevue({c.archive}, setup);
    EXPECT_EQ(run.status, 5) << c.archive;
    EXPECT_EQ(run.out, "Bad file.\n") << c.archive;
    EXPECT_EQ(run.err, std::string(kExpectedBanner) + c.hint) << c.archive;
  }
  // Not for a lump that is no score, nor for a file that is no archive.
  const RunResult lump = runScorevue({"music.wad:D_BEFORE"}, setup);
  EXPECT_EQ(lump.status, 5);
  EXPECT_EQ(lump.err, kExpectedBanner);
}

}  // namespace
}  // namespace scorevue::testing
