// scoreconv writing its MUS scores into a PWAD archive: a new one, an old
// one updated with every other lump kept, and what is never written to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "support/case_file.h"
#include "support/hex_score.h"
#include "support/run_binary.h"
#include "support/wad_writer.h"
#include "wad/wad_directory.h"

namespace scorevue::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Lumps = std::vector<std::pair<std::string, Bytes>>;

// The given directory becomes the working directory of the run, so relative names in the arguments
// resolve there and the error texts can be compared without a temporary path. The setup is taken
// by value: a caller can pass limits, but its workingDirectory is overwritten.
RunResult conv(const fs::path& directory, const std::vector<std::string>& arguments, RunSetup setup = {}) {
  setup.workingDirectory = directory;
  return runBinary(scoreconvBinary(), arguments, setup);
}

// A file that cannot be opened gives no bytes rather than a failure, so lumpsOf sees a missing
// archive as one without lumps.
Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Names of the direct entries, without their folder. The set makes the comparison independent of
// the order in which directory_iterator visits them; comparing the whole set also exposes a stray
// file left behind by a run.
std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Every lump of a PWAD, in directory order; empty when it is none.
Lumps lumpsOf(const fs::path& path) {
  const Bytes wad = readFile(path);
  // The size is tested first, since std::equal would otherwise read past the end of a shorter
  // file.
  if (wad.size() < 4 || !std::equal(wad.begin(), wad.begin() + 4, "PWAD")) return {};
  const auto read = [&](std::uint64_t at, std::span<std::uint8_t> into) {
    // Checking the offset first keeps the subtraction from wrapping: with 100 bytes, a read at 96
    // may take 4 at most, and a read at 101 fails before 100 - 101 is computed.
    if (at > wad.size() || into.size() > wad.size() - at) return false;
    std::copy_n(wad.begin() + static_cast<std::ptrdiff_t>(at), into.size(), into.begin());
    return true;
  };
  const std::optional<WadDirectory> directory = readWadDirectory(wad.size(), read);
  Lumps lumps;
  // A damaged directory gives an empty list too, so a comparison with the expected lumps fails
  // instead of matching on a partly readable archive.
  if (!directory || directory->damaged) return lumps;
  for (const WadLump& lump : directory->lumps) {
    Bytes bytes(static_cast<std::size_t>(lump.size));
    if (!read(static_cast<std::uint64_t>(lump.offset), bytes)) return {};
    lumps.emplace_back(std::string(lump.name()), std::move(bytes));
  }
  return lumps;
}

// The events are hex text. The default is the single byte 0x60, the MUS score end event, so this
// is a score without notes.
Bytes score(std::string_view events = "60") { return scoreOfEvents(events); }

// A note of 70 ticks after a text event (dropped, with a note); and an empty track.
const Bytes kTune = parseHexBytes(
    "\"MThd\" 00 00 00 06 00 00 00 01 00 46 \"MTrk\" 00 00 00 11"
    " 00 FF 01 01 41  00 90 3C 64  46 80 3C 40  00 FF 2F 00");
// The division 0x46 is 70 ticks to the quarter note, which at MIDI's default tempo of 120 beats a
// minute is 140 ticks a second, the rate of a MUS score. The track holds its end event alone.
const Bytes kEmpty = parseHexBytes("\"MThd\" 00 00 00 06 00 00 00 01 00 46 \"MTrk\" 00 00 00 04 00 FF 2F 00");
// The header chunk takes 14 bytes and the track's own header 8, so the delta time is at 0x16 and
// the status byte 0xF4 at 0x17, the offset the error message must give.
const Bytes kBad = parseHexBytes("\"MThd\" 00 00 00 06 00 00 00 01 00 46 \"MTrk\" 00 00 00 04 00 F4 2F 00");

// The MUS score scoreconv makes of one input alone.
Bytes musOf(const fs::path& directory, const std::string& input) {
  // Writing to standard output leaves no file behind, so later checks with listing still hold. The
  // expected bytes come from scoreconv itself: these tests compare how a score is stored, not how
  // it is converted.
  const RunResult alone = conv(directory, {"-t", "mus", input, "-o", "-"});
  // Status 1 is accepted along with 0, because dropping the text event of kTune already gives 1.
  EXPECT_LE(alone.status, 1) << alone.err;
  return Bytes(alone.out.begin(), alone.out.end());
}

TEST(ScoreconvWad, ANewArchiveHoldsALumpPerScore) {
  TempDir dir;
  dir.write("d_runnin.mid", kTune);
  dir.write("D_Intro2long.MID", kEmpty);
  const RunResult result = conv(dir.path(), {"d_runnin.mid", "D_Intro2long.MID", "-o", "music.Wad"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "d_runnin.mid: note: 1 meta event was dropped\n");
  // Lumps follow the order of the inputs. A name is the file's stem in upper case, cut to the
  // eight characters a WAD directory entry can hold: D_Intro2long becomes D_INTRO2.
  EXPECT_EQ(lumpsOf(dir.path() / "music.Wad"), (Lumps{{"D_RUNNIN", musOf(dir.path(), "d_runnin.mid")},
                                                      {"D_INTRO2", musOf(dir.path(), "D_Intro2long.MID")}}));
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"d_runnin.mid", "D_Intro2long.MID", "music.Wad"}));
  // -o ARCHIVE:LUMP names the lump of the one input.
  const RunResult named = conv(dir.path(), {"d_runnin.mid", "-o", "NAMED.WAD:d_title"});
  EXPECT_EQ(named.status, 1);
  // A name given after the colon is put in upper case as well.
  EXPECT_EQ(lumpsOf(dir.path() / "NAMED.WAD"), (Lumps{{"D_TITLE", musOf(dir.path(), "d_runnin.mid")}}));
  // A folder is written into, whatever its name.
  fs::create_directories(dir.path() / "songs.wad");
  const RunResult folder = conv(dir.path(), {"-q", "d_runnin.mid", "D_Intro2long.MID", "-o", "songs.wad"});
  EXPECT_EQ(folder.status, 1);
  // Files in a folder keep the stem's case and full length, unlike lumps.
  EXPECT_EQ(listing(dir.path() / "songs.wad"), (std::set<std::string>{"d_runnin.mus", "D_Intro2long.mus"}));
}

TEST(ScoreconvWad, AnUpdateReplacesInPlaceAddsAtTheEndAndKeepsTheRest) {
  TempDir dir;
  dir.write("d_runnin.mid", kTune);
  dir.write("d_new.mid", kEmpty);
  // Covers a lump to replace in the middle, an empty marker, and lumps on either side that must
  // keep their bytes and places.
  const Lumps old = {{"MAP01", {1, 2, 3}}, {"D_RUNNIN", score()}, {"F_START", {}}, {"PLAYPAL", {9, 8, 7, 6}}};
  std::vector<LumpBytes> lumps;
  for (const auto& [name, bytes] : old) lumps.push_back({name, bytes});
  // An old archive whose directory comes first: only the lumps are kept.
  dir.write("MUSIC", makeWad(lumps, true));
  // A file that is a PWAD is a WAD output whatever its name; no --force needed.
  const RunResult result = conv(dir.path(), {"-q", "d_runnin.mid", "d_new.mid", "-o", "MUSIC"});
  EXPECT_EQ(result.status, 1);
  // -q silences the note about the dropped event, but the status above still reports it.
  EXPECT_EQ(result.err, "");
  // The order is part of the check: D_RUNNIN stays second, while D_NEW, which the old archive
  // lacks, follows the last old lump.
  EXPECT_EQ(lumpsOf(dir.path() / "MUSIC"), (Lumps{old[0],
                                                  {"D_RUNNIN", musOf(dir.path(), "d_runnin.mid")},
                                                  old[2],
                                                  old[3],
                                                  {"D_NEW", musOf(dir.path(), "d_new.mid")}}));
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"d_runnin.mid", "d_new.mid", "MUSIC"}));
}

TEST(ScoreconvWad, ALumpOfTheArchiveItselfIsMendedInto) {
  TempDir dir;
  // Controller 12, which MUS does not define, is dropped by mending.
  const Lumps old = {{"MAP01", {1, 2, 3}}, {"D_X", score("40 0C 05 60")}, {"ENDOOM", {4, 5}}};
  dir.write("MUSIC.WAD",
            makeWad({{old[0].first, old[0].second}, {old[1].first, old[1].second}, {old[2].first, old[2].second}}));
  // Taken before the archive is rewritten, while D_X still holds the original events: 40 is a
  // controller event on channel 0, 0C the controller 12, 05 its value, and 60 the score end.
  const Bytes mended = musOf(dir.path(), "MUSIC.WAD:D_X");
  // If mending changed nothing, the comparison after the update would also pass on an archive that
  // was never written.
  ASSERT_NE(mended, old[1].second);
  // The archive is both source and target here, and D_X is replaced in place without --force.
  const RunResult result = conv(dir.path(), {"MUSIC.WAD:D_X", "-t", "mus", "-o", "MUSIC.WAD"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(lumpsOf(dir.path() / "MUSIC.WAD"), (Lumps{old[0], {"D_X", mended}, old[2]}));
  EXPECT_EQ(listing(dir.path()), std::set<std::string>{"MUSIC.WAD"});
}

TEST(ScoreconvWad, WhatIsNeverWrittenTo) {
  TempDir dir;
  dir.write("d_runnin.mid", kTune);
  Bytes iwad = makeWad({{"PLAYPAL", {1, 2}}});
  // makeWad writes a PWAD; changing the first letter alone turns it into an IWAD with an otherwise
  // intact directory.
  iwad[0] = 'I';
  dir.write("DOOM.WAD", iwad);
  // Without an extension, this one can be recognised by its content alone.
  dir.write("doom2", iwad);
  dir.write("NOTES.WAD", {'t', 'e', 'x', 't'});
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  // Refusing an output is status 2, with the message under the input's name; options that
  // contradict each other are status 3, with the message under the program's name. The second case
  // shows that -f does not open an IWAD for writing.
  const Case cases[] = {
      {{"d_runnin.mid", "-o", "DOOM.WAD"}, 2, "d_runnin.mid: error: DOOM.WAD is an IWAD, which is never written to\n"},
      {{"-f", "d_runnin.mid", "-o", "doom2:D_X"},
       2,
       "d_runnin.mid: error: doom2 is an IWAD, which is never written to\n"},
      {{"d_runnin.mid", "-o", "NOTES.WAD"},
       2,
       "d_runnin.mid: error: NOTES.WAD exists and is no WAD archive (use --force to replace it)\n"},
      {{"-t", "mid", "d_runnin.mid", "-o", "NEW.WAD"},
       3,
       "scoreconv: a WAD archive holds MUS scores: --to=mid cannot go with -o NEW.WAD\n"
       "Try 'scoreconv --help' for more information.\n"},
      // Over the archive read from, too: never as MIDI.
      {{"-f", "--to=mid", "DOOM.WAD:PLAYPAL", "-o", "DOOM.WAD"},
       3,
       "scoreconv: a WAD archive holds MUS scores: --to=mid cannot go with -o DOOM.WAD\n"
       "Try 'scoreconv --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    const RunResult result = conv(dir.path(), c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments.back();
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_EQ(readFile(dir.path() / "DOOM.WAD"), iwad);
  EXPECT_EQ(readFile(dir.path() / "doom2"), iwad);
  EXPECT_EQ(readFile(dir.path() / "NOTES.WAD"), (Bytes{'t', 'e', 'x', 't'}));
  // NEW.WAD is absent: the refused --to=mid run created no file.
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"d_runnin.mid", "DOOM.WAD", "doom2", "NOTES.WAD"}));
  // With --force, a file that is no WAD archive is replaced by a new PWAD.
  const RunResult forced = conv(dir.path(), {"-q", "-f", "d_runnin.mid", "-o", "NOTES.WAD"});
  EXPECT_EQ(forced.status, 1);
  EXPECT_EQ(lumpsOf(dir.path() / "NOTES.WAD"), (Lumps{{"D_RUNNIN", musOf(dir.path(), "d_runnin.mid")}}));
}

TEST(ScoreconvWad, AClashOrAFailureKeepsTheOthersOut) {
  TempDir dir;
  dir.write("d_runnin.mid", kTune);
  dir.write("BAD.MID", kBad);
  fs::create_directories(dir.path() / "sub");
  dir.write("sub/D_RUNNIN.MID", kEmpty);
  dir.write("d_end.mid", kEmpty);
  // The third input differs in folder and case, yet its lump name is D_RUNNIN again. The earlier
  // input keeps the name, and d_end.mid after it is still converted.
  const RunResult result =
      conv(dir.path(), {"-q", "d_runnin.mid", "BAD.MID", "sub/D_RUNNIN.MID", "d_end.mid", "-o", "MUSIC.WAD"});
  // One failed input is enough for status 2, even though the archive is written with the other
  // scores.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "BAD.MID: error: at offset 0x17: the status byte 0xF4, which a MIDI file does not define\n"
            "sub/D_RUNNIN.MID: error: D_RUNNIN is also the lump of d_runnin.mid\n");
  EXPECT_EQ(lumpsOf(dir.path() / "MUSIC.WAD"),
            (Lumps{{"D_RUNNIN", musOf(dir.path(), "d_runnin.mid")}, {"D_END", musOf(dir.path(), "d_end.mid")}}));
}

TEST(ScoreconvWad, AWriteThatFailsPartWayLeavesTheOldArchiveWhole) {
  TempDir dir;
  dir.write("d_runnin.mid", kTune);
  // The 4096-byte lump has to be carried over into the updated archive, which therefore cannot fit
  // in the 1024 bytes allowed below. The limit is passed to that one run, after this file is
  // already in place.
  const Bytes old = makeWad({{"MAP01", Bytes(4096, 0x5A)}, {"D_RUNNIN", score()}});
  dir.write("MUSIC.WAD", old);
  RunSetup limited;
  limited.fileSizeLimit = 1024;
  const RunResult result = conv(dir.path(), {"-q", "d_runnin.mid", "-o", "MUSIC.WAD"}, limited);
  EXPECT_EQ(result.status, 2);
  // The message names the archive rather than an input, since the failure concerns the whole
  // output.
  EXPECT_EQ(result.err, "MUSIC.WAD: error: cannot be written: File too large\n");
  // The comparison covers the complete file, so a changed directory or header would show as well
  // as a changed lump.
  EXPECT_EQ(readFile(dir.path() / "MUSIC.WAD"), old);
  // The partly written output must not remain under another name either.
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"d_runnin.mid", "MUSIC.WAD"}));
}

}  // namespace
}  // namespace scorevue::testing
