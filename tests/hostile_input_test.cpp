// Damaged input: every prefix and thousands of single-byte changes of a few
// fixtures must end, with status 0 or 5, and with output that grows at most
// linearly with the file. Write errors and the untouched input file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "support/case_file.h"
#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

constexpr std::string_view kBanner = "Scorevue  Version 1.63\n";

std::vector<std::uint8_t> fixture(const std::string& name) {
  const CaseFile c = readCaseFile(std::filesystem::path(CASES_DIR) / (name + ".case"));
  if (!c.score) throw std::runtime_error(name + " has no score");
  return *c.score;
}

// The most a listing can print: a few lines a byte (none longer than 64
// bytes), one line for each instrument-list entry, and the usage report.
std::size_t outputBound(const std::vector<std::uint8_t>& score) {
  const std::size_t instruments = score.size() >= 14 ? std::size_t{score[12]} | std::size_t{score[13]} << 8 : 0;
  return 32768 + 64 * score.size() + 40 * instruments;
}

// Arguments vary from run to run so that every layout is exercised.
const std::vector<std::vector<std::string>> kArgumentSets = {{"score.mus"},
                                                             {"score.mus", "/S", "/T"},
                                                             {"score.mus", "/C1", "/E0", "/E1", "/S"},
                                                             {"score.mus", "/N", "/T7", "/S"}};

void expectWellBehaved(const TempDir& dir, const std::vector<std::uint8_t>& score, std::size_t run,
                       const std::string& what) {
  dir.write("score.mus", score);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.timeoutMilliseconds = 10000;
  const RunResult result = runScorevue(kArgumentSets[run % kArgumentSets.size()], setup);
  ASSERT_FALSE(result.timedOut) << what;
  ASSERT_EQ(result.signal, 0) << what;
  ASSERT_TRUE(result.status == 0 || result.status == 5) << what << ": status " << result.status;
  ASSERT_EQ(result.err, kBanner) << what;
  ASSERT_LE(result.out.size(), outputBound(score)) << what;
  if (result.status == 5) {
    ASSERT_EQ(result.out, "Bad file.\n") << what;
  }
}

class DamagedFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedFixture, EveryPrefixEnds) {
  const std::vector<std::uint8_t> whole = fixture(GetParam());
  TempDir dir;
  for (std::size_t length = 0; length <= whole.size(); ++length)
    expectWellBehaved(dir, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)}, length,
                      "prefix of " + std::to_string(length) + " bytes");
}

TEST_P(DamagedFixture, SingleByteChangesEnd) {
  const std::vector<std::uint8_t> whole = fixture(GetParam());
  std::mt19937 random(2026);
  TempDir dir;
  for (std::size_t change = 0; change < 2000; ++change) {
    std::vector<std::uint8_t> damaged = whole;
    const std::size_t at = random() % damaged.size();
    damaged[at] = static_cast<std::uint8_t>(random());
    expectWellBehaved(dir, damaged, change, "byte " + std::to_string(at) + " set to " + std::to_string(damaged[at]));
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedFixture,
                         ::testing::Values("sample/demo", "events/every_type", "stats/report"),
                         [](const auto& fixtureInfo) {
                           std::string name = fixtureInfo.param;
                           for (char& c : name)
                             if (c == '/') c = '_';
                           return name;
                         });

TEST(DamagedInput, HugeInstrumentCountOverAShortFile) {
  // 65535 entries in a file that ends after the header: one line each.
  const std::vector<std::uint8_t> score = parseHexBytes(R"("MUS" 1A  00 00  10 00  00 00  00 00  FF FF  00 00)");
  TempDir dir;
  dir.write("score.mus", score);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult result = runScorevue({"score.mus"}, setup);
  EXPECT_EQ(result.status, 0);
  const std::string header =
      "File\t\t\tSCORE.MUS\nScore Length\t\t0000h  (0 bytes)\nScore Start\t\t0010h\nPrimary Channels\t0\n"
      "Secondary Channels\t0\nInstruments Used\t-1\n";
  std::string expected = header;
  for (int i = 0; i < 65535; ++i) expected += "   -1  *Unknown*                     \n";
  expected += "\n";
  EXPECT_EQ(result.out.size(), expected.size());
  EXPECT_TRUE(result.out == expected);  // no diff: it would take gtest too long
}

TEST(WriteErrors, FullDiskAndClosedOutput) {
  TempDir dir;
  dir.write("score.mus", fixture("sample/demo"));
  const struct {
    std::vector<std::string> arguments;
    bool closeStdout;
  } cases[] = {
      {{"score.mus", "/T", "/S"}, false},
      {{"score.mus", "/T", "/S"}, true},
      {{}, false},              // the syntax text
      {{"missing.mus"}, true},  // the open-failure message
  };
  for (const auto& c : cases) {
    RunSetup setup;
    setup.workingDirectory = dir.path();
    if (c.closeStdout)
      setup.closeStdout = true;
    else
      setup.stdoutPath = "/dev/full";
    const RunResult result = runScorevue(c.arguments, setup);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 6) << (c.closeStdout ? "closed" : "/dev/full");
    EXPECT_EQ(result.err, std::string(kBanner) + "Can't write output\n");
  }
}

TEST(InputFile, NeitherChangedNorAnyFileCreated) {
  TempDir dir;
  const std::vector<std::uint8_t> score = fixture("sample/demo");
  const auto path = dir.write("score.mus", score);
  ::chmod(path.c_str(), 0444);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  for (const auto& arguments : kArgumentSets) EXPECT_EQ(runScorevue(arguments, setup).status, 0);

  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, score);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  EXPECT_EQ(names, std::set<std::string>{"score.mus"});
}

}  // namespace
}  // namespace scorevue::testing
