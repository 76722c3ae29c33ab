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

std::vector<std::filesystem::path> allCheckCases() { return caseFilesUnder(CHECK_CASES_DIR); }

std::string checkCaseName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
  return caseTestName(CHECK_CASES_DIR, info.param);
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
