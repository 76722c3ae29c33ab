// Runs the real tool that each case file names on every case file under the
// case folders, and compares its whole standard output, standard error and
// exit status with the case's expectation.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "support/case_file.h"
#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

// Every folder of case files; a case names its tool in its "tool:" line.
const std::array<std::filesystem::path, 2> kCaseFolders = {CASES_DIR, CHECK_CASES_DIR};

// A tool a case can run, and what its standard error starts with on every
// run (scorevue's banner) before the case's own line.
struct Tool {
  std::string_view name;
  std::filesystem::path binary;
  std::string_view errorStart;
};

const Tool* findTool(std::string_view name) {
  static const std::array<Tool, 3> tools = {{
      {"scorevue", scorevueBinary(), kExpectedBanner},
      {"scorecheck", scorecheckBinary(), ""},
      {"scoreroll", scorerollBinary(), ""},
  }};
  for (const Tool& tool : tools)
    if (tool.name == name) return &tool;
  return nullptr;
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
  TempDir dir;
  if (c.score) dir.write(c.scoreFileName, *c.score);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runBinary(tool->binary, c.arguments, setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, std::string(tool->errorStart) + c.expectedStderr);
  EXPECT_EQ(run.out, c.expectedStdout);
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
