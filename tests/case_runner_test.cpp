// Runs the real tool that each case file names on every case file under the
// case folders, and compares its whole standard output, standard error and
// exit status with the case's expectation, and the files in its folder
// afterwards with the ones it wrote there and the ones it was to write.
#include <gtest/gtest.h>

#ifdef SCOREPLAY_BINARY
#include <sndfile.h>
#endif

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "support/case_file.h"
#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

// Every folder of case files; a case names its tool in its "tool:" line.
const std::array<std::filesystem::path, 2> kCaseFolders = {CASES_DIR, CHECK_CASES_DIR};

// A tool a case can run, and what its standard error starts with on every
// run (scorevue's banner) before the case's own line.
// The binary is none for a tool the build left out (scoreplay without its
// libraries): its cases are skipped.
struct Tool {
  std::string_view name;
  std::optional<std::filesystem::path> binary;
  std::string_view errorStart;
};

const Tool* findTool(std::string_view name) {
  static const std::array<Tool, 5> tools = {{
      {"scorevue", scorevueBinary(), kExpectedBanner},
      {"scorecheck", scorecheckBinary(), ""},
      {"scoreroll", scorerollBinary(), ""},
      {"scoreconv", scoreconvBinary(), ""},
      {"scoreplay", scoreplayBinary(), ""},
  }};
  for (const Tool& tool : tools)
    if (tool.name == name) return &tool;
  return nullptr;
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file below the folder, as paths relative to it, sorted.
std::vector<std::string> filesUnder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A sound file's header as libsndfile reads it, in the words of a case's
// sound: line.
std::string soundHeader(const std::filesystem::path& path) {
#ifdef SCOREPLAY_BINARY
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return "unreadable: " + std::string(sf_strerror(nullptr)) + "\n";
  sf_close(file);
  const int type = info.format & SF_FORMAT_TYPEMASK;
  const int coding = info.format & SF_FORMAT_SUBMASK;
  const std::string typeWord = type == SF_FORMAT_WAV ? "wav" : type == SF_FORMAT_FLAC ? "flac" : "other";
  const std::string codingWord = coding == SF_FORMAT_PCM_16 ? "pcm16" : coding == SF_FORMAT_PCM_24 ? "pcm24" : "other";
  return typeWord + " " + codingWord + ", " + std::to_string(info.channels) + " channels, " +
         std::to_string(info.samplerate) + " Hz, " + std::to_string(info.frames) + " frames\n";
#else
  return "no sound reader in this build: " + path.string() + "\n";
#endif
}

// What the run wrote, set against what the case expects of each file.
void compareOutput(const ExpectedFile& expected, const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / expected.name;
  ASSERT_TRUE(std::filesystem::is_regular_file(path)) << expected.name << " was not written";
  switch (expected.kind) {
    case ExpectedFile::Kind::Bytes: EXPECT_EQ(fileBytes(path), expected.bytes) << expected.name; break;
    case ExpectedFile::Kind::Midicsv: {
      const RunResult csv = runBinary("/usr/bin/midicsv", {path.string()});
      EXPECT_EQ(csv.status, 0) << expected.name << ": " << csv.err;
      EXPECT_EQ(csv.out, expected.text) << expected.name;
      break;
    }
    case ExpectedFile::Kind::Sound: EXPECT_EQ(soundHeader(path), expected.text) << expected.name; break;
  }
}

std::vector<std::filesystem::path> allCases() {
  std::vector<std::filesystem::path> cases;
  for (const auto& folder : kCaseFolders) {
    const std::vector<std::filesystem::path> found = caseFilesUnder(folder);
    cases.insert(cases.end(), found.begin(), found.end());
  }
  return cases;
}

// The case's path below the tests folder: cases/sample/demo is cases_sample_demo.
std::string caseName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
  return caseTestName(kCaseFolders[0].parent_path(), info.param);
}

class CaseFileTest : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(CaseFileTest, OutputAndStatusMatch) {
  const CaseFile c = readCaseFile(GetParam());
  const Tool* tool = findTool(c.tool);
  ASSERT_NE(tool, nullptr) << "unknown tool: " << c.tool;
  if (!tool->binary) GTEST_SKIP() << c.tool << " is not built";
  TempDir dir;
  std::vector<CaseInput> written = c.inputs;
  if (c.score) written.push_back({c.scoreFileName, *c.score});
  for (const CaseInput& input : written) dir.write(input.name, input.bytes);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runBinary(*tool->binary, c.arguments, setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, std::string(tool->errorStart) + c.expectedStderr);
  EXPECT_EQ(run.out, c.expectedStdout);

  // The folder holds what the case wrote, unchanged, and the outputs it
  // expects, and nothing else.
  std::vector<std::string> names;
  for (const CaseInput& input : written) {
    names.push_back(input.name);
    EXPECT_EQ(fileBytes(dir.path() / input.name), input.bytes) << input.name << " was changed";
  }
  for (const ExpectedFile& output : c.outputs) {
    names.push_back(output.name);
    compareOutput(output, dir.path());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(filesUnder(dir.path()), names);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseFileTest, ::testing::ValuesIn(allCases()), caseName);

TEST(Sample, ShippedFileHoldsTheBytesOfItsCase) {
  const CaseFile c = readCaseFile(std::filesystem::path(CASES_DIR) / "sample" / "demo.case");
  std::ifstream in(std::filesystem::path(SAMPLES_DIR) / "demo.mus", std::ios::binary);
  const std::vector<std::uint8_t> shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(c.score.has_value());
  EXPECT_EQ(shipped, *c.score);
}

}  // namespace
}  // namespace scorevue::testing
