// The mended copy of a damaged score: the exact bytes written for each
// mend, the notes that tell them, scorecheck's verdict on the copy, and
// sound scores copied byte for byte.
#include "mend/mend_score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/case_file.h"
#include "support/run_binary.h"

namespace scorevue {
namespace {

using testing::caseFilesUnder;
using testing::parseHexBytes;
using testing::readCaseFile;
using testing::RunResult;
using testing::scorecheckBinary;
using testing::TempDir;

// The case named must hold a score, as the optional is dereferenced without a check; the vector
// returned is the caller's own and outlives the case read here.
std::vector<std::uint8_t> caseScore(const char* name) {
  return *readCaseFile(std::filesystem::path(CHECK_CASES_DIR) / name).score;
}

// The checks scorecheck reports at warning level or above, by name.
std::vector<std::string> warningsOf(const std::vector<std::uint8_t>& score) {
  // Each call gets a directory of its own, so a score from an earlier call cannot be the one read.
  // The program runs inside it and is given the bare name "score.mus".
  TempDir dir;
  dir.write("score.mus", score);
  testing::RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = testing::runBinary(scorecheckBinary(), {"score.mus"}, setup);
  std::vector<std::string> checks;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // Lines at lower levels are passed over, so what scorecheck merely remarks on does not count
    // against a score.
    if (line.find(": warning: ") == std::string::npos && line.find(": error: ") == std::string::npos) continue;
    // The check's name stands in the last brackets of the line, so a bracket earlier in the
    // message does no harm. The closing bracket must be the line's last character: for "[no-end]"
    // the 8 characters lose one at each end and leave "no-end".
    const std::size_t open = line.rfind('[');
    checks.push_back(line.substr(open + 1, line.size() - open - 2));
  }
  return checks;
}

// A damaged score, the whole file expected after mending, and the notes in the order mendScore
// gives them, since the two lists are compared element by element.
struct MendCase {
  const char* name;
  std::vector<std::uint8_t> score;
  // Read by parseHexBytes, where quoted text stands for its own characters and line breaks between
  // bytes are free.
  const char* mended;  // hex
  std::vector<std::string> notes;
};

// Each file is the magic, then six 16-bit fields, low byte first: score length, score start,
// primary channels, secondary channels, instrument count and a zero; then the instrument list and
// the events. With one plain instrument the events start at 4 + 12 + 2 = 18, the 12 00 seen in
// many cases. A plain instrument added moves the start by 2, as from 14 00 to 16 00.
std::vector<MendCase> mendCases() {
  // In the case of carried delays, D3 05 46 is dropped with no event before it to take its 70
  // ticks, so a centred wheel, A3 80 46, holds them. The play 10 3C then takes the delays of the
  // three events dropped after it: 128 + 0 + 256 = 384, written 83 00, and its first byte becomes
  // 90 to announce a delay. The release keeps its 80 05 as written, though 05 alone would mean the
  // same, so the mend touches no delay it need not.
  return {
      {"score length",
       caseScore("score_length.case"),
       R"("MUS" 1A  07 00  12 00  01 00  00 00  01 00  00 00  00 00  90 BC 64 46  00 3C  60)",
       {"score length set to 7 (was 9) [score-length]"}},
      {"score start in the list",
       caseScore("score_start_in_list.case"),
       R"("MUS" 1A  07 00  12 00  01 00  00 00  01 00  00 00  00 00  90 BC 64 46  00 3C  60)",
       {"score start set to 18, right after the instrument list (was 17) [score-start]"}},
      {"unlisted instrument added after a lower one",
       caseScore("unlisted_instrument.case"),
       R"("MUS" 1A  0F 00  14 00  01 00  00 00  02 00  00 00  00 00  18 00
          40 00 18  90 BC 64 46  80 3C 46  10 3C  00 3C  60)",
       {"added 1 played instrument to the instrument list: 24 [unlisted-instrument]"}},
      {"unlisted instrument put in order",
       parseHexBytes(R"("MUS" 1A  09 00  14 00  01 00  00 00  02 00  00 00  00 00  32 00
                        40 00 18  90 3C 46  00 3C  60)"),
       R"("MUS" 1A  09 00  16 00  01 00  00 00  03 00  00 00  00 00  18 00  32 00
          40 00 18  90 3C 46  00 3C  60)",
       {"added 1 played instrument to the instrument list: 24 [unlisted-instrument]"}},
      {"unlisted percussion after a list out of order, banks kept",
       parseHexBytes(R"("MUS" 1A  0A 00  15 00  01 00  00 00  02 00  00 00  1E 01 05  00 00
                        10 3C  9F 24 46  00 3C  0F 24  60)"),
       R"("MUS" 1A  0A 00  17 00  01 00  00 00  03 00  00 00  1E 01 05  00 00  88 00
          10 3C  9F 24 46  00 3C  0F 24  60)",
       {"added 1 played instrument to the instrument list: 136 [unlisted-instrument]"}},
      {"channel count by primary",
       caseScore("channel_count.case"),
       R"("MUS" 1A  0E 00  14 00  02 00  00 00  02 00  00 00  00 00  88 00
          10 3C  11 40  9F 24 46  00 3C  01 40  0F 24  60)",
       {"channel counts set to 2 primary and 0 secondary, to cover the channels played (were 1 and 0) "
        "[channel-count]"}},
      {"channel count by secondary",
       parseHexBytes(R"("MUS" 1A  0A 00  12 00  01 00  00 00  01 00  00 00  00 00
                        10 3C  9B 3C 46  00 3C  0B 3C  60)"),
       R"("MUS" 1A  0A 00  12 00  01 00  02 00  01 00  00 00  00 00  10 3C  9B 3C 46  00 3C  0B 3C  60)",
       {"channel counts set to 1 primary and 2 secondary, to cover the channels played (were 1 and 0) "
        "[channel-count]"}},
      // 13 channels, 0 to 12, on 12 primary: one more primary covers channel 12, where secondary would need 3.
      {"channel count by primary past 10",
       parseHexBytes(R"("MUS" 1A  35 00  12 00  0C 00  00 00  01 00  00 00  00 00
                        10 3C 11 3C 12 3C 13 3C 14 3C 15 3C 16 3C 17 3C 18 3C 19 3C 1A 3C 1B 3C 1C 3C
                        00 3C 01 3C 02 3C 03 3C 04 3C 05 3C 06 3C 07 3C 08 3C 09 3C 0A 3C 0B 3C 0C 3C  60)"),
       R"("MUS" 1A  35 00  12 00  0D 00  00 00  01 00  00 00  00 00
          10 3C 11 3C 12 3C 13 3C 14 3C 15 3C 16 3C 17 3C 18 3C 19 3C 1A 3C 1B 3C 1C 3C
          00 3C 01 3C 02 3C 03 3C 04 3C 05 3C 06 3C 07 3C 08 3C 09 3C 0A 3C 0B 3C 0C 3C  60)",
       {"channel counts set to 13 primary and 0 secondary, to cover the channels played (were 12 and 0) "
        "[channel-count]"}},
      {"after the end",
       caseScore("after_end.case"),
       R"("MUS" 1A  07 00  12 00  01 00  00 00  01 00  00 00  00 00  90 BC 64 46  00 3C  E0 46)",
       {"dropped 2 bytes after the end of the score [after-end]"}},
      {"no end",
       caseScore("no_end.case"),
       R"("MUS" 1A  07 00  12 00  01 00  00 00  01 00  00 00  00 00  90 BC 64 46  00 3C  60)",
       {"added the missing end of the score after the last whole event [no-end]",
        "score length set to 7 (was 6) [score-length]"}},
      {"cut-off event",
       caseScore("cut_off_event.case"),
       R"("MUS" 1A  07 00  12 00  01 00  00 00  01 00  00 00  00 00  90 BC 64 46  00 3C  60)",
       {"dropped the cut-off last event [cut-off]",
        "added the missing end of the score after the last whole event [no-end]",
        "score length set to 7 (was 0) [score-length]"}},
      {"cut-off delay",
       caseScore("cut_off_delay.case"),
       R"("MUS" 1A  06 00  12 00  01 00  00 00  01 00  00 00  00 00  10 BC 64  00 3C  60)",
       {"dropped the cut-off delay of the last event [cut-off]",
        "added the missing end of the score after the last whole event [no-end]",
        "released 1 note still sounding at the end of the score [hanging-note]",
        "score length set to 6 (was 4) [score-length]"}},
      {"value range",
       caseScore("value_range.case"),
       R"("MUS" 1A  0A 00  12 00  01 00  00 00  01 00  00 00  00 00  40 03 7F  90 BC 7F 46  00 3C  60)",
       {"clamped 2 values above 127 to 127 [value-range]"}},
      {"unassigned events without delays",
       caseScore("unassigned_event.case"),
       R"("MUS" 1A  07 00  12 00  01 00  00 00  01 00  00 00  00 00  90 BC 64 46  00 3C  60)",
       {"dropped 2 events of type 5 or 7 [unassigned-event]", "score length set to 7 (was 11) [score-length]"}},
      {"dropped events' delays carried",
       parseHexBytes(R"("MUS" 1A  16 00  12 00  01 00  00 00  01 00  00 00  00 00
                        D3 05 46  10 3C  C0 0A 05 81 00  30 05  B0 0F 80 82 00  80 3C 80 05  60)"),
       R"("MUS" 1A  0C 00  12 00  01 00  00 00  01 00  00 00  00 00  A3 80 46  90 3C 83 00  80 3C 80 05  60)",
       {"dropped 1 event with a controller number of 10 or more [unknown-controller]",
        "dropped 2 system events outside 10 to 14 [unknown-system-event]",
        "dropped 1 event of type 5 or 7 [unassigned-event]", "score length set to 12 (was 22) [score-length]"}},
      {"hanging note",
       caseScore("hanging_note.case"),
       R"("MUS" 1A  11 00  12 00  01 00  00 00  01 00  00 00  00 00
          10 BC 64  90 40 46  80 40 46  90 40 46  00 40  00 3C  60)",
       {"released 1 note still sounding at the end of the score [hanging-note]",
        "score length set to 17 (was 15) [score-length]"}},
  };
}

// Compares the bytes and the notes exactly, then has the scorecheck program judge the copy. A mend
// that is written as expected but still draws a warning fails here, so the two programs must agree
// on what is sound.
TEST(MendScore, WritesTheMendedBytesAndTellsEachMend) {
  for (const MendCase& c : mendCases()) {
    // Every case runs through the same expectations, so the name is what tells a failure of one
    // from a failure of another.
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> out;
    const MendResult result = mendScore(c.score, out);
    EXPECT_TRUE(result.mended);
    EXPECT_EQ(out, parseHexBytes(c.mended));
    EXPECT_EQ(result.notes, c.notes);
    // Nothing at all may be left, not even "empty": every case in the table plays a note.
    EXPECT_EQ(warningsOf(out), std::vector<std::string>{});
  }
}

// Damage that has no sure mend is told in a note and the bytes are copied as they came. The result
// still counts as mended: that flag says a copy was made, and the notes starting "not mended:" say
// what remains wrong in it.
TEST(MendScore, LeavesWhatItCannotMendAndSaysSo) {
  const struct {
    const char* file;
    std::vector<std::string> notes;
    // Kept apart from the notes because the two need not match one to one: the score that is too
    // long gets two notes, while scorecheck also warns of its score-length.
    std::vector<std::string> warningsLeft;
  } cases[] = {
      {"empty.case", {"not mended: the score plays no note [empty]"}, {"empty"}},
      {"too_long.case",
       {"not mended: the score is 65537 bytes, more than its 16-bit length holds [too-long]",
        "not mended: the score plays no note [empty]"},
       {"too-long", "empty", "score-length"}},
      {"score_start_past_end.case",
       {"not mended: the score start lies at or past the end of the file [score-start]"},
       {"score-start"}},
      {"cut_off_list.case",
       {"not mended: the end of the file cuts the instrument list [cut-off]",
        "not mended: the score start lies at or past the end of the file [score-start]"},
       {"cut-off", "score-start"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> score = caseScore(c.file);
    std::vector<std::uint8_t> out;
    const MendResult result = mendScore(score, out);
    EXPECT_TRUE(result.mended);
    EXPECT_EQ(result.notes, c.notes);
    // The copy is whole even at 65537 bytes, which the 16-bit length cannot express; nothing is
    // cut to fit.
    EXPECT_EQ(out, score);
    // Sorting both sides leaves the order of scorecheck's lines out of the comparison. Repeats are
    // kept, so a check reported twice would still fail. The notes above are compared in order.
    std::vector<std::string> left = warningsOf(out), expected = c.warningsLeft;
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
  }
}

// The largest value a 16-bit start can hold is 65535, and one plain instrument takes 2 bytes, so a
// start of 65534 is just too high to be moved.
TEST(MendScore, LeavesAListThatWouldPushTheStartPast16Bits) {
  // No instrument listed, events at 65534 after a gap: listing instrument 0
  // would move them to 65536, which the 16-bit score start cannot hold.
  std::vector<std::uint8_t> score = {'M', 'U', 'S', 0x1A, 5, 0, 0xFE, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0};
  // Zeros fill the gap from byte 16, so that the events inserted next begin exactly at the score
  // start.
  score.resize(65534, 0);
  score.insert(score.end(), {0x90, 0x3C, 0x46, 0x00, 0x3C, 0x60});  // play 60; delay 70; release; end
  std::vector<std::uint8_t> out;
  const MendResult result = mendScore(score, out);
  EXPECT_TRUE(result.mended);
  EXPECT_EQ(result.notes,
            std::vector<std::string>{
                "not mended: the score start would be 65536, more than its 16-bit field holds [score-start]"});
  // The instrument is not listed either: adding it without moving the start would put the start
  // inside the list or over the wrong bytes.
  EXPECT_EQ(out, score);
}

// Bytes without the MUS header are the one kind of input here for which the mended flag is false;
// the reason then stands in the error.
TEST(MendScore, RefusesWhatIsNotAScore) {
  for (const char* file : {"not_mus_magic.case", "not_mus_short.case"}) {
    SCOPED_TRACE(file);
    // Filled beforehand, so that the last expectation shows mendScore empties the output when it
    // refuses, rather than leaving what the caller had in it.
    std::vector<std::uint8_t> out = {1, 2};
    const MendResult result = mendScore(caseScore(file), out);
    EXPECT_FALSE(result.mended);
    // Only the check's tag is looked for, which leaves the wording of the message free to change.
    EXPECT_NE(result.error.find("[not-mus]"), std::string::npos);
    EXPECT_TRUE(out.empty());
  }
}

// Every score the cases hold, mended where it can be, leaves scorecheck
// nothing to warn of but a score that plays no note.
TEST(MendScore, LeavesNoWarningInAnyCaseMended) {
  // Counts the scores that got at least one note and passed the filter below; the total is checked
  // at the end.
  std::size_t mended = 0;
  for (const char* folder : {CHECK_CASES_DIR, CASES_DIR}) {
    for (const std::filesystem::path& path : caseFilesUnder(folder)) {
      const testing::CaseFile c = readCaseFile(path);
      if (!c.score) continue;
      SCOPED_TRACE(path.string());
      std::vector<std::uint8_t> out;
      const MendResult result = mendScore(*c.score, out);
      // A note such as "not mended: ... [score-start]" rules the score out, since scorecheck
      // rightly warns of it still. One ending in "[empty]" does not: such a score can have its
      // other damage mended, and "empty" is the warning let through below.
      const bool allMended = std::none_of(result.notes.begin(), result.notes.end(), [](const std::string& note) {
        return note.starts_with("not mended:") && !note.ends_with("[empty]");
      });
      if (!result.mended || !allMended) continue;
      if (!result.notes.empty()) ++mended;
      // A copy with no warnings passes without entering the loop; each warning there is must be
      // "empty".
      for (const std::string& check : warningsOf(out)) EXPECT_EQ(check, "empty");
    }
  }
  // Without a minimum, an empty folder or a filter that skips every score would let the test pass
  // having checked nothing.
  EXPECT_GE(mended, 15u);
}

// A mended copy, and the copy of each of the check cases' scores cut short
// at every length, needs no second mend: mending it again changes nothing.
TEST(MendScore, MendsOnceForGood) {
  // A second mend that changed something would mean the first wrote a score that mendScore itself
  // finds damaged.
  for (const std::filesystem::path& path : caseFilesUnder(CHECK_CASES_DIR)) {
    const testing::CaseFile c = readCaseFile(path);
    // A score of n bytes is mended at n + 1 lengths, twice each, so the work grows with the square
    // of its size; the limit leaves out the 65537-byte case.
    if (!c.score || c.score->size() > 256) continue;
    SCOPED_TRACE(path.string());
    // The range takes in both ends: 0 gives an empty input and the full size gives the score
    // uncut.
    for (std::size_t length = 0; length <= c.score->size(); ++length) {
      SCOPED_TRACE(length);
      const std::vector<std::uint8_t> cut(c.score->begin(), c.score->begin() + static_cast<std::ptrdiff_t>(length));
      std::vector<std::uint8_t> once, twice;
      // A cut too short to be a score is refused, and there is no copy to mend again.
      if (!mendScore(cut, once).mended) continue;
      const MendResult again = mendScore(once, twice);
      EXPECT_EQ(twice, once);
      // What could not be mended is told again the second time, so those notes are allowed. A note
      // of a mend made, such as "score length set to 7", would show that the first pass left work
      // undone.
      for (const std::string& note : again.notes) EXPECT_TRUE(note.starts_with("not mended:")) << note;
    }
  }
}

// Every score the cases hold that scorecheck finds nothing wrong with (at
// warning level or above) comes out byte for byte, with no note.
TEST(MendScore, CopiesSoundScoresByteForByte) {
  // Counts the scores found sound, so that the minimum at the end can show the loop compared some.
  std::size_t sound = 0;
  for (const char* folder : {CHECK_CASES_DIR, CASES_DIR}) {
    for (const std::filesystem::path& path : caseFilesUnder(folder)) {
      const testing::CaseFile c = readCaseFile(path);
      // A MIDI case's bytes are no MUS score.
      if (!c.score || c.scoreFileName.ends_with(".mid") || !warningsOf(*c.score).empty()) continue;
      SCOPED_TRACE(path.string());
      ++sound;
      std::vector<std::uint8_t> out;
      const MendResult result = mendScore(*c.score, out);
      EXPECT_TRUE(result.mended);
      // A remark below warning level does not keep a score from counting as sound, so mendScore
      // must leave such things alone and say nothing of them.
      EXPECT_EQ(result.notes, std::vector<std::string>{});
      EXPECT_EQ(out, *c.score);
    }
  }
  EXPECT_GE(sound, 5u);
}

}  // namespace
}  // namespace scorevue
