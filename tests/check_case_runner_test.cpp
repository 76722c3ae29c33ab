// Runs the real scorecheck on every case file under tests/check_cases and
// compares its whole standard output, standard error and exit status with
// the case's expectation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "support/case_file.h"
#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

std::vector<std::filesystem::path> allCheckCases() {
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CHECK_CASES_DIR))
    if (entry.is_regular_file() && entry.path().extension() == ".case") cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  return cases;
}

std::string checkCaseName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = std::filesystem::relative(info.param, CHECK_CASES_DIR).replace_extension().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class CheckCaseTest : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(CheckCaseTest, OutputAndStatusMatch) {
  const CaseFile c = readCaseFile(GetParam());
  TempDir dir;
  if (c.score) dir.write(c.scoreFileName, *c.score);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runBinary(scorecheckBinary(), c.arguments, setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.expectedStderr);
  EXPECT_EQ(run.out, c.expectedStdout);
}

INSTANTIATE_TEST_SUITE_P(CheckCases, CheckCaseTest, ::testing::ValuesIn(allCheckCases()), checkCaseName);

}  // namespace
}  // namespace scorevue::testing
