// PK3 archives as the tools' users meet them: a score listed, checked and
// drawn from a member gives what its extracted file gives; members found by
// path or lump name ignoring case, the last of a name winning; a WAD archive
// inside a PK3; and each kind of damage with each tool's message and status.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_file.h"
#include "support/run_binary.h"
#include "support/wad_writer.h"
#include "support/zip_writer.h"

namespace scorevue::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kScore = parseHexBytes(R"(
  "MUS" 1A  0C 00  14 00  02 00  00 00  02 00  00 00
  18 00  21 00                # 000010 instruments 24, 33
  40 00 18                    # 000014 channel 0 instrument 24
  10 B7 70                    # 000017 play note 55 volume 112
  91 A4 5A  46                # 00001A play note 36 volume 90; delay 70
  00 37  60                   # 00001E release note 55; end of score
)");
// Another score, so that a lookup that finds the wrong member shows.
const Bytes kOther = parseHexBytes(R"(
  "MUS" 1A  03 00  12 00  01 00  00 00  01 00  00 00
  00 00                       # 000010 instrument 0
  90 3C  46  60               # 000012 play note 60; delay 70; end of score
)");
// A MIDI file of one note.
const Bytes kMidi =
    parseHexBytes("\"MThd\" 00 00 00 06 00 00 00 01 00 60 \"MTrk\" 00 00 00 0C 00 90 3C 64 60 80 3C 00 00 FF 2F 00");

// scorecheck's JSON lines, each parsed: the names of the scores checked
// (a report has "events"), and the other lines whole, in their order.
struct JsonLines {
  std::vector<std::string> checked;
  std::vector<nlohmann::json> others;
};
JsonLines jsonLines(const std::string& out) {
  JsonLines lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json object = nlohmann::json::parse(line);
    if (object.contains("events"))
      lines.checked.push_back(object["file"].get<std::string>());
    else
      lines.others.push_back(object);
  }
  return lines;
}

std::filesystem::path scorerollBinary() { return SCOREROLL_BINARY; }

RunResult runIn(const TempDir& dir, const std::filesystem::path& tool, const std::vector<std::string>& arguments) {
  RunSetup setup;
  setup.workingDirectory = dir.path();
  return runBinary(tool, arguments, setup);
}

// Every `from` in the text replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A PK3 of a score in music/, a MIDI file, a text file and a folder.
Bytes modArchive(bool deflate) {
  return makeZip({{"music/", {}},
                  {"music/D_RUNNIN.mus", kScore, deflate},
                  {"music/D_MIDI.mid", kMidi, deflate},
                  {"readme.txt", {'h', 'i'}, deflate}});
}

class Pk3Member : public ::testing::TestWithParam<bool> {};

TEST_P(Pk3Member, ListedCheckedAndDrawnAsTheExtractedFile) {
  TempDir dir;
  dir.write("mod.pk3", modArchive(GetParam()));
  dir.write("D_RUNNIN.MUS", kScore);

  const RunResult listedFile = runIn(dir, scorevueBinary(), {"D_RUNNIN.MUS", "/T", "/S"});
  const RunResult listedMember = runIn(dir, scorevueBinary(), {"mod.pk3:D_RUNNIN", "/T", "/S"});
  ASSERT_EQ(listedFile.status, 0);
  EXPECT_EQ(listedMember.status, 0);
  EXPECT_EQ(listedMember.out, replaced(listedFile.out, "File\t\t\tD_RUNNIN.MUS", "File\t\t\tMOD.PK3:D_RUNNIN"));

  const RunResult checkedFile = runIn(dir, scorecheckBinary(), {"-S", "info", "D_RUNNIN.MUS"});
  const RunResult checkedArchive = runIn(dir, scorecheckBinary(), {"-S", "info", "mod.pk3"});
  EXPECT_EQ(checkedArchive.status, checkedFile.status);
  EXPECT_EQ(checkedArchive.err, "");
  // Every MUS and MIDI member, named by its path as stored; the text file skipped.
  EXPECT_EQ(checkedArchive.out,
            replaced(checkedFile.out, "D_RUNNIN.MUS", "mod.pk3:music/D_RUNNIN.mus") +
                "mod.pk3:music/D_MIDI.mid (MIDI): 0 errors, 0 warnings, 0 infos; 3 events, 1 note, 1 voice at most, "
                "0:00.500 at 140 Hz\n");

  const RunResult drawnFile = runIn(dir, scorerollBinary(), {"D_RUNNIN.MUS"});
  const RunResult drawnMember = runIn(dir, scorerollBinary(), {"mod.pk3:music/d_runnin.mus"});
  ASSERT_EQ(drawnFile.status, 0);
  EXPECT_EQ(drawnMember.status, 0);
  EXPECT_EQ(drawnMember.out, replaced(drawnFile.out, "D_RUNNIN.MUS", "mod.pk3:music/d_runnin.mus"));
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, Pk3Member, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Deflated" : "Stored"; });

TEST(Pk3Lookup, PathOrLumpNameIgnoringCaseTheLastOneWins) {
  TempDir dir;
  dir.write("mod.pk3", makeZip({{"music/D_SONG.mus", kOther, true},
                                {"sounds/d_song.lmp", kScore, true},  // the last with lump name D_SONG
                                {"music/Deep/D_PATH.MUS", kScore, false}}));
  const struct {
    std::string name;
    const Bytes* score;  // what the member named holds
  } cases[] = {
      {"mod.pk3:D_SONG", &kScore},
      {"mod.pk3:d_song", &kScore},
      {"mod.pk3:music/d_song.mus", &kOther},  // a path names that member alone
      {"mod.pk3:MUSIC/DEEP/d_path.mus", &kScore},
      {"mod.pk3:d_path", &kScore},
  };
  dir.write("score.mus", kScore);
  dir.write("other.mus", kOther);
  const RunResult score = runIn(dir, scorevueBinary(), {"score.mus", "/N"});
  const RunResult other = runIn(dir, scorevueBinary(), {"other.mus", "/N"});
  for (const auto& c : cases) {
    const RunResult run = runIn(dir, scorevueBinary(), {c.name, "/N"});
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.out, (c.score == &kScore ? score : other).out) << c.name;
  }
  const RunResult missing = runIn(dir, scorecheckBinary(), {"mod.pk3:D_NOPE"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "scorecheck: mod.pk3:D_NOPE: no such member in mod.pk3\n");
  // The whole archive: each member once, in the archive's order, and of
  // the two that go by D_SONG only the one mod.pk3:D_SONG names.
  const std::string skipped =
      "scorecheck: mod.pk3:music/D_SONG.mus: skipped: mod.pk3:D_SONG is mod.pk3:sounds/d_song.lmp\n";
  const RunResult whole = runIn(dir, scorecheckBinary(), {"-q", "-S", "error", "mod.pk3"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out, "");
  EXPECT_EQ(whole.err, skipped);
  const RunResult json = runIn(dir, scorecheckBinary(), {"-f", "json", "mod.pk3"});
  const JsonLines lines = jsonLines(json.out);
  EXPECT_EQ(lines.checked, (std::vector<std::string>{"mod.pk3:sounds/d_song.lmp", "mod.pk3:music/Deep/D_PATH.MUS"}));
  EXPECT_EQ(lines.others,
            (std::vector<nlohmann::json>{{{"file", "mod.pk3:music/D_SONG.mus"},
                                          {"note", "skipped: mod.pk3:D_SONG is mod.pk3:sounds/d_song.lmp"}}}));
  EXPECT_EQ(json.err, skipped);
}

// Of the music members that go by one lump name in any case, a run over
// the whole archive takes the one ARCHIVE:NAME names (a member whose path
// is the name, else the last), and says which it skipped.
TEST(Pk3Lookup, TheWholeArchiveTakesWhatTheNameTakes) {
  struct Case {
    std::vector<ZipEntry> members;
    std::string taken;
    std::string skipped;
    std::string name;  // the skipped member's lump name, as the note gives it
  } cases[] = {
      {{{"D_SONG", kScore}, {"music/d_song.mus", kOther}}, "D_SONG", "music/d_song.mus", "d_song"},
      {{{"music/D_SONG.mus", kOther}, {"D_SONG.lmp", kScore}}, "D_SONG.lmp", "music/D_SONG.mus", "D_SONG"},
      {{{"D_SONG.lmp", kScore}, {"music/d_song.mid", kMidi}}, "music/d_song.mid", "D_SONG.lmp", "D_SONG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    TempDir dir;
    std::vector<ZipEntry> members = c.members;
    members.push_back({"music/D_OTHER.mus", kScore});
    dir.write("mod.pk3", makeZip(members));
    const RunResult json = runIn(dir, scorecheckBinary(), {"-f", "json", "mod.pk3"});
    const std::string note = "skipped: mod.pk3:" + c.name + " is mod.pk3:" + c.taken;
    const JsonLines lines = jsonLines(json.out);
    EXPECT_EQ(lines.checked, (std::vector<std::string>{"mod.pk3:" + c.taken, "mod.pk3:music/D_OTHER.mus"}));
    EXPECT_EQ(lines.others, (std::vector<nlohmann::json>{{{"file", "mod.pk3:" + c.skipped}, {"note", note}}}));
    EXPECT_EQ(json.err, "scorecheck: mod.pk3:" + c.skipped + ": " + note + "\n");
  }
}

TEST(Pk3Lookup, AWadInsideAPk3) {
  TempDir dir;
  const Bytes wad = makeWad({{"D_INTRO", kScore}, {"D_MIDI", kMidi}, {"D_E1M1", kOther}});
  dir.write("mod.pk3", makeZip({{"maps/MAPS.WAD", wad, true}, {"music/D_TITLE.mus", kOther, true}}));
  dir.write("score.mus", kScore);
  const RunResult whole = runIn(dir, scorecheckBinary(), {"-q", "-f", "json", "mod.pk3"});
  EXPECT_NE(whole.out.find("\"file\": \"mod.pk3:maps/MAPS.WAD:D_INTRO\""), std::string::npos) << whole.out;
  EXPECT_NE(whole.out.find("\"file\": \"mod.pk3:maps/MAPS.WAD:D_E1M1\""), std::string::npos) << whole.out;
  EXPECT_NE(whole.out.find("\"file\": \"mod.pk3:music/D_TITLE.mus\""), std::string::npos) << whole.out;
  EXPECT_NE(whole.out.find("\"file\": \"mod.pk3:maps/MAPS.WAD:D_MIDI\", \"source\": \"midi\""), std::string::npos)
      << whole.out;
  const RunResult listed = runIn(dir, scorevueBinary(), {"mod.pk3:maps/maps.wad:d_intro", "/N"});
  const RunResult file = runIn(dir, scorevueBinary(), {"score.mus", "/N"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, file.out);
  // A WAD member named by its lump name, then one of its lumps.
  const RunResult byLump = runIn(dir, scorevueBinary(), {"mod.pk3:MAPS:D_INTRO", "/N"});
  EXPECT_EQ(byLump.out, file.out);
  // The PK3 alone counts the scores of the WAD inside it too, and names
  // the first of them in a way that lists it.
  const RunResult alone = runIn(dir, scorevueBinary(), {"mod.pk3"});
  EXPECT_EQ(alone.status, 5);
  // After the banner's line:
  EXPECT_EQ(alone.err.substr(alone.err.find('\n') + 1),
            "MOD.PK3 is a ZIP archive with 3 MUS scores; name one as MOD.PK3:MAPS/MAPS.WAD:D_INTRO\n");
  const RunResult suggested = runIn(dir, scorevueBinary(), {"MOD.PK3:MAPS/MAPS.WAD:D_INTRO", "/N"});
  EXPECT_EQ(suggested.status, 0) << suggested.err;
  EXPECT_EQ(suggested.out, file.out);
}

TEST(Pk3Lookup, ALumpThatIsItsOwnArchiveIsReadOnce) {
  TempDir dir;
  // MAPS.WAD's lump SELF spans the whole WAD archive: an archive inside itself.
  Bytes wad = makeWad({{"SELF", Bytes(4)}, {"D_IN", kOther}});
  const std::size_t directory = wad.size() - 32;
  putLittleEndian32(wad, directory, 0);
  putLittleEndian32(wad, directory + 4, static_cast<std::uint32_t>(wad.size()));
  dir.write("mod.pk3", makeZip({{"MAPS.WAD", wad, true}}));
  const RunResult run = runIn(dir, scorecheckBinary(), {"-q", "-f", "json", "mod.pk3"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("\"file\": \"mod.pk3:MAPS.WAD:D_IN\""), run.out.rfind("\"file\": "));
  EXPECT_NE(run.out.find("\"file\": \"mod.pk3:MAPS.WAD:D_IN\""), std::string::npos) << run.out;
}

// Each damage once, in an archive of a good score and the damaged one.
struct DamageCase {
  const char* name;
  Bytes archive;
  // What each tool says of the damaged member (or of the archive, for
  // scorecheck on a whole archive that cannot be read at all).
  std::string checkErr;
  int checkStatus;
  bool goodChecked;  // scorecheck still checks the good member
  std::string rollErr;
  bool checkNote = false;  // what scorecheck says is a note, not an error
  friend void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }
};

Bytes damaged(void (*change)(ZipEntry&), bool deflate = true, ZipLayout layout = {}) {
  ZipEntry bad{"music/D_BAD.mus", kScore, deflate};
  change(bad);
  return makeZip({{"music/D_GOOD.mus", kOther, true}, bad}, layout);
}

std::vector<DamageCase> damageCases() {
  const std::string cutDirectory = "damaged ZIP archive: no central directory found";
  return {
      {"CutCentralDirectory", damaged([](ZipEntry&) {}, true, {.cutCentralDirectory = true}),
       "scorecheck: mod.pk3: " + cutDirectory + "\n", 2, false, "scoreroll: mod.pk3:D_BAD: " + cutDirectory + "\n"},
      {"MemberPastTheEnd", damaged([](ZipEntry& e) { e.localOffset = 0x7FFF0000; }),
       "scorecheck: mod.pk3:music/D_BAD.mus: damaged: its data lies outside the archive\n", 2, true,
       "scoreroll: mod.pk3:D_BAD: damaged: its data lies outside the archive\n"},
      {"InflatesPastItsSize", damaged([](ZipEntry& e) { e.statedSize = 10; }),
       "scorecheck: mod.pk3:music/D_BAD.mus: too large: inflates past its stated size of 10 bytes\n", 2, true,
       "scoreroll: mod.pk3:D_BAD: too large: inflates past its stated size of 10 bytes\n"},
      {"CrcMismatch", damaged([](ZipEntry& e) { e.wrongCrc = true; }),
       "scorecheck: mod.pk3:music/D_BAD.mus: CRC mismatch\n", 2, true, "scoreroll: mod.pk3:D_BAD: CRC mismatch\n"},
      {"Encrypted", damaged([](ZipEntry& e) { e.encrypted = true; }),
       "scorecheck: mod.pk3:music/D_BAD.mus: encrypted\n", 2, true, "scoreroll: mod.pk3:D_BAD: encrypted\n"},
      {"ClaimsOver64MiB", damaged([](ZipEntry& e) { e.statedSize = 100u << 20; }),
       "scorecheck: mod.pk3:music/D_BAD.mus: too large (over 64 MiB)\n", 2, true,
       "scoreroll: mod.pk3:D_BAD: too large (over 64 MiB)\n"},
      // No damage: a comment changes nothing (D_GOOD's note hangs: status 1).
      {"Comment", damaged([](ZipEntry&) {}, true, {.comment = "made for a test"}), "", 1, true, ""},
      {"Empty", makeZip({}), "scorecheck: mod.pk3: no MUS scores\n", 2, false,
       "scoreroll: mod.pk3:D_BAD: no such member in mod.pk3\n", true},
  };
}

class DamagedPk3 : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedPk3, EachToolSaysWhatIsWrongAndReadsTheRest) {
  const DamageCase& c = GetParam();
  TempDir dir;
  dir.write("mod.pk3", c.archive);
  const bool readable = c.rollErr.empty();

  const RunResult checked = runIn(dir, scorecheckBinary(), {"-f", "json", "mod.pk3"});
  EXPECT_EQ(checked.err, c.checkErr);
  EXPECT_EQ(checked.status, c.checkStatus);
  // Each JSON line by its name: a report, or what standard error says as
  // an "error" (or a "note") of its own.
  std::map<std::string, nlohmann::json> lines;
  std::istringstream in(checked.out);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json object = nlohmann::json::parse(line);
    lines[object["file"].get<std::string>()] = object;
  }
  EXPECT_EQ(lines.count("mod.pk3:music/D_GOOD.mus") == 1 && lines["mod.pk3:music/D_GOOD.mus"].contains("events"),
            c.goodChecked)
      << checked.out;
  if (!c.checkErr.empty()) {
    // "scorecheck: NAME: MESSAGE\n"
    const std::string said = c.checkErr.substr(std::string("scorecheck: ").size());
    const std::size_t colon = said.find(": ", said.find(".pk3"));
    const std::string name = said.substr(0, colon);
    const std::string message = said.substr(colon + 2, said.size() - colon - 3);
    ASSERT_EQ(lines.count(name), 1u) << checked.out;
    EXPECT_EQ(lines[name], (nlohmann::json{{"file", name}, {c.checkNote ? "note" : "error", message}}));
  }
  EXPECT_EQ(lines.count("mod.pk3:music/D_BAD.mus") == 1 && lines["mod.pk3:music/D_BAD.mus"].contains("events"),
            readable)
      << checked.out;

  const RunResult listed = runIn(dir, scorevueBinary(), {"mod.pk3:D_BAD", "/N"});
  EXPECT_EQ(listed.status, readable ? 0 : 4);
  if (!readable) {
    EXPECT_EQ(listed.out, "Can't open file MOD.PK3:D_BAD\n");
  }

  const RunResult drawn = runIn(dir, scorerollBinary(), {"mod.pk3:D_BAD"});
  EXPECT_EQ(drawn.err, c.rollErr);
  EXPECT_EQ(drawn.status, readable ? 0 : 2);
  if (!readable) {
    EXPECT_EQ(drawn.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedPk3, ::testing::ValuesIn(damageCases()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace scorevue::testing
