// scoreplay and the channels a score's header names: an event on another
// channel plays as percussion, as the game played it, and a note says so
// once for each score; --all-channels plays every channel as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/player_runs.h"
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

// The score with the header's counts of primary and secondary channels.
std::vector<std::uint8_t> withChannels(std::vector<std::uint8_t> score, std::uint8_t primary, std::uint8_t secondary) {
  score[8] = primary;
  score[10] = secondary;
  return score;
}

// A note of two seconds on `channel`, after an instrument change and a
// volume on it, then a second note on `other`.
std::vector<std::uint8_t> twoNotes(int channel, int other = 0) {
  ScoreWriter writer;
  writer.instrument(channel, 5).controller(channel, 3, 110).play(channel, 70, 100).wait(140);
  writer.play(other, 64, 90).wait(140).release(channel, 70).release(other, 64);
  return writer.bytes();
}

TEST(HeaderChannels, AChannelTheHeaderDoesNotNamePlaysOnThePercussionChannel) {
  // Channel 1 with one primary channel in the header: the same sound as its
  // events on channel 15; with --all-channels the same as a header that
  // names two primary channels.
  const std::vector<std::uint8_t> outside = withChannels(twoNotes(1), 1, 0);
  const Played asPlayed = play(outside, {});
  const Played onPercussion = play(withChannels(twoNotes(15), 1, 0), {});
  const Played asWritten = play(outside, {"--all-channels"});
  const Played named = play(withChannels(twoNotes(1), 2, 0), {});
  for (const Played* each : {&asPlayed, &onPercussion, &asWritten, &named}) {
    ASSERT_EQ(each->run.status, 0) << each->run.err;
    ASSERT_TRUE(each->sound.read);
  }
  EXPECT_EQ(asPlayed.sound.samples, onPercussion.sound.samples);
  EXPECT_EQ(asWritten.sound.samples, named.sound.samples);
  // Key 70 as percussion plays note 60 with the test bank: another pitch.
  EXPECT_NE(asPlayed.sound.samples, asWritten.sound.samples);
  EXPECT_EQ(onPercussion.run.err, "");
  EXPECT_EQ(named.run.err, "");
  EXPECT_EQ(asWritten.run.err, "");
}

// What a run says of its scores' channels, whole.
struct NoteCase {
  const char* name;
  std::vector<std::string> arguments;  // before the archive
  std::string err;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class HeaderChannelNotes : public ::testing::TestWithParam<NoteCase> {};

const std::string kRunnin =
    "music.wad:D_RUNNIN: note: channel 3 is outside the header's 2 primary channels and plays as percussion, as "
    "the game played it; --all-channels plays it as written\n";
const std::string kSecondary =
    "music.wad:D_SECOND: note: channel 12 is outside the header's 1 secondary channel and plays as percussion, as "
    "the game played it; --all-channels plays it as written\n";
const std::string kNinth =
    "music.wad:D_NINTH: note: channel 9 is outside the header's 9 primary channels and plays as percussion, as the "
    "game played it; --all-channels plays it as written\n";

TEST_P(HeaderChannelNotes, AreSaidOncePerScoreForItsFirstSuchChannel) {
  const NoteCase& c = GetParam();
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  // D_RUNNIN plays channels 3 and 5 (both outside), 3 first; D_SECOND
  // channel 12 (outside one secondary channel, 10) and 10 (inside);
  // D_NINTH channel 9 beside the usual nine primary channels; D_NAMED
  // plays only channels its header names.
  dir.write("music.wad", makeWad({{"D_RUNNIN", withChannels(twoNotes(3, 5), 2, 0)},
                                  {"D_SECOND", withChannels(twoNotes(12, 10), 9, 1)},
                                  {"D_NINTH", twoNotes(9)},
                                  {"D_NAMED", withChannels(twoNotes(1, 15), 2, 0)}}));
  std::vector<std::string> arguments = {"--bank=bank.op2", "-o", "out"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  arguments.push_back("music.wad");
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.timeoutMilliseconds = 120000;
  const RunResult run = runBinary(kPlayer, arguments, setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, c.err);
  for (const char* lump : {"D_RUNNIN", "D_SECOND", "D_NINTH", "D_NAMED"})
    EXPECT_TRUE(readSound(dir.path() / "out" / (std::string(lump) + ".wav")).read) << lump;
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderChannelNotes,
                         ::testing::Values(NoteCase{"Default", {}, kRunnin + kSecondary + kNinth},
                                           NoteCase{"OnFourJobs", {"-j", "4"}, kRunnin + kSecondary + kNinth},
                                           NoteCase{"ThreeLoops", {"--loops=3"}, kRunnin + kSecondary + kNinth},
                                           NoteCase{"OnTheOpl3", {"--synth=opl3"}, kRunnin + kSecondary + kNinth},
                                           NoteCase{"Quiet", {"-q"}, ""},
                                           NoteCase{"AllChannels", {"--all-channels"}, ""}),
                         [](const ::testing::TestParamInfo<NoteCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace scorevue::testing
