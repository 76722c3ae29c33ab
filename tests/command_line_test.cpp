// Command-line behaviour that needs real paths: absolute names, the
// case-insensitive lookup, and arguments at the extremes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/scorevue/run.h"
#include "support/case_file.h"
#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

// A score with no instruments and one end-of-score event on channel 2.
const std::vector<std::uint8_t> kTinyScore = parseHexBytes(R"(
  "MUS" 1A  01 00  10 00  01 00  00 00  00 00  00 00
  62
)");

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string tinyListing(const std::string& shownName) {
  return "File\t\t\t" + shownName +
         "\nScore Length\t\t0001h  (1 bytes)\nScore Start\t\t0010h\nPrimary Channels\t1\n"
         "Secondary Channels\t0\nInstruments Used\t0\n\n000010:  62 \t\t#2: end of score\n";
}

TEST(FileName, AbsolutePathIsAFileNameNotASwitch) {
  TempDir dir;
  const std::string path = dir.write("tiny.mus", kTinyScore).string();
  const RunResult run = runScorevue({path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, tinyListing(upper(path)));
}

// The lister takes '-' as a switch character, so a piped score is named
// as the file standard input is; the listing is that of the file.
TEST(FileName, StandardInputByItsPathNotByDash) {
  RunSetup setup;
  setup.stdinPieces = {{kTinyScore.begin(), kTinyScore.begin() + 7}, {kTinyScore.begin() + 7, kTinyScore.end()}};
  const RunResult piped = runScorevue({"/dev/stdin"}, setup);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, tinyListing("/DEV/STDIN"));
  const RunResult dash = runScorevue({"-"}, setup);
  EXPECT_EQ(dash.status, 2);
  EXPECT_EQ(dash.out, "Invalid option -\n");
}

TEST(FileName, MissingAbsolutePathIsAnOpenFailure) {
  TempDir dir;
  const std::string path = (dir.path() / "none.mus").string();
  const RunResult run = runScorevue({path});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out, "Can't open file " + upper(path) + "\n");
}

TEST(FileName, CaseInsensitiveLookupInANamedDirectory) {
  TempDir dir;
  dir.write("Mixed.Mus", kTinyScore);
  const std::string typed = (dir.path() / "mIXED.mus").string();
  const RunResult run = runScorevue({typed});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, tinyListing(upper(typed)));
}

// With Twin.mus and twin.MUS side by side, only an exact name opens: two
// case-insensitive matches are an open failure.
TEST(FileName, TwoNamesThatDifferOnlyInCase) {
  TempDir dir;
  dir.write("Twin.mus", kTinyScore);
  dir.write("twin.MUS", kTinyScore);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const struct {
    std::string typed;
    int status;
    std::string out;
  } cases[] = {
      {"TWIN.mus", 4, "Can't open file TWIN.MUS\n"},
      {"twin.MUS", 0, tinyListing("TWIN.MUS")},
      {"Twin.mus", 0, tinyListing("TWIN.MUS")},
  };
  for (const auto& c : cases) {
    const RunResult run = runScorevue({c.typed}, setup);
    EXPECT_EQ(run.status, c.status) << c.typed;
    EXPECT_EQ(run.out, c.out) << c.typed;
  }
}

struct OddArguments {
  std::vector<std::string> arguments;
  int status;
  std::string out;
};

std::vector<OddArguments> oddArguments(std::size_t length) {
  const std::string longText(length, 'q');
  const std::string digits(length, '9');
  return {
      {{"\xC3\xA9t\xE9.mus"}, 4, "Can't open file \xC3\xA9T\xE9.MUS\n"},
      {{""}, 4, "Can't open file \n"},
      {{longText}, 4, "Can't open file " + upper(longText) + "\n"},
      {{"/" + longText}, 2, "Invalid option /" + upper(longText) + "\n"},
      {{"/C" + digits, "x"}, 4, "Can't open file X\n"},
      {{"/T" + digits, "x"}, 2, "Invalid option /T" + digits + "\n"},
      {{"x", "/T-" + digits}, 2, "Invalid option /T-" + digits + "\n"},
  };
}

// One argument may be at most 128 KiB on exec: the binary gets 100 KiB ones.
TEST(Arguments, OddTextsThroughTheBinary) {
  for (const auto& c : oddArguments(100 * 1024)) {
    const RunResult run = runScorevue(c.arguments);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.status) << c.arguments[0].substr(0, 20);
    EXPECT_EQ(run.out, c.out) << c.arguments[0].substr(0, 20);
  }
}

// The run entry itself takes arguments of any length.
TEST(Arguments, OneMebibyteArgumentsInProcess) {
  for (const auto& c : oddArguments(1 << 20)) {
    std::string out;
    OutputBuffer buffer(out);
    const std::vector<std::string_view> views(c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(scorevue::runScorevue(views, buffer, kNoErrorStream), c.status) << c.arguments[0].substr(0, 20);
    buffer.flush();
    EXPECT_EQ(out, c.out) << c.arguments[0].substr(0, 20);
  }
}

TEST(Arguments, TenThousandSwitches) {
  TempDir dir;
  dir.write("tiny.mus", kTinyScore);
  std::vector<std::string> arguments{"tiny.mus"};
  for (int i = 0; i < 10000; ++i) arguments.push_back(i % 2 ? "/C2" : "/e6");
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runScorevue(arguments, setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, tinyListing("TINY.MUS"));
}

}  // namespace
}  // namespace scorevue::testing
