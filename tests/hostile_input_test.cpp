// Damaged input: every prefix and thousands of single-byte changes of a few
// fixtures must end, with status 0 or 5, and with output that grows at most
// linearly with the file (these runs are in the process, through the entry
// that main calls). Write errors and the untouched input file.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string_view>

#include "cli/scorevue/run.h"
#include "support/case_file.h"
#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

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

// Ends the test process, naming the input, when a run has not ended within
// ten seconds: a run in the process cannot be stopped from outside.
class RunDeadline {
 public:
  explicit RunDeadline(const std::string& what) {
    const std::string message = "run did not end within 10 s: " + what + "\n";
    length_ = std::min(message.size(), sizeof message_);
    std::copy_n(message.begin(), length_, message_);
    std::signal(SIGALRM, expired);
    ::alarm(10);
  }
  ~RunDeadline() { ::alarm(0); }
  RunDeadline(const RunDeadline&) = delete;
  RunDeadline& operator=(const RunDeadline&) = delete;

 private:
  static void expired(int) {
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message_, length_);
    ::_exit(1);
  }
  static inline char message_[256];
  static inline std::size_t length_ = 0;
};

// Runs the lister in the process, as main does, on one file in a folder:
// the listing is kept in memory, standard error goes to a memory file.
class InProcessLister {
 public:
  InProcessLister() : errorFd_(::memfd_create("errors", 0)) {
    if (errorFd_ < 0) throw std::runtime_error("memfd_create");
  }
  ~InProcessLister() { ::close(errorFd_); }
  InProcessLister(const InProcessLister&) = delete;
  InProcessLister& operator=(const InProcessLister&) = delete;

  // The status; out() and err() then hold what the run wrote.
  int run(const std::vector<std::string>& arguments) {
    if (::ftruncate(errorFd_, 0) != 0 || ::lseek(errorFd_, 0, SEEK_SET) != 0) throw std::runtime_error("memfd reset");
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    out_.clear();
    int status;
    {
      OutputBuffer out(out_);
      status = runScorevue(views, out, errorFd_);
    }
    err_.assign(static_cast<std::size_t>(::lseek(errorFd_, 0, SEEK_CUR)), '\0');
    if (::pread(errorFd_, err_.data(), err_.size(), 0) != static_cast<ssize_t>(err_.size()))
      throw std::runtime_error("memfd read");
    return status;
  }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  int errorFd_;
  std::string out_;
  std::string err_;
};

// The score is written to `dir` and named by its whole path, for the run is
// in this process, whose working directory is not `dir`.
void expectWellBehaved(const TempDir& dir, InProcessLister& lister, const std::vector<std::uint8_t>& score,
                       std::size_t run, const std::string& what) {
  std::vector<std::string> arguments = kArgumentSets[run % kArgumentSets.size()];
  arguments[0] = dir.write("score.mus", score).string();
  int status;
  {
    const RunDeadline deadline(what);
    status = lister.run(arguments);
  }
  ASSERT_TRUE(status == 0 || status == 5) << what << ": status " << status;
  ASSERT_EQ(lister.err(), kExpectedBanner) << what;
  ASSERT_LE(lister.out().size(), outputBound(score)) << what;
  if (status == 5) {
    ASSERT_EQ(lister.out(), "Bad file.\n") << what;
  }
}

class DamagedFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedFixture, EveryPrefixEnds) {
  const std::vector<std::uint8_t> whole = fixture(GetParam());
  TempDir dir;
  InProcessLister lister;
  for (std::size_t length = 0; length <= whole.size(); ++length)
    expectWellBehaved(dir, lister, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)}, length,
                      "prefix of " + std::to_string(length) + " bytes");
}

TEST_P(DamagedFixture, SingleByteChangesEnd) {
  const std::vector<std::uint8_t> whole = fixture(GetParam());
  std::mt19937 random(2026);
  TempDir dir;
  InProcessLister lister;
  for (std::size_t change = 0; change < 2000; ++change) {
    std::vector<std::uint8_t> damaged = whole;
    const std::size_t at = random() % damaged.size();
    damaged[at] = static_cast<std::uint8_t>(random());
    expectWellBehaved(dir, lister, damaged, change,
                      "byte " + std::to_string(at) + " set to " + std::to_string(damaged[at]));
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
    EXPECT_EQ(result.err, std::string(kExpectedBanner) + "Can't write output\n");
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
