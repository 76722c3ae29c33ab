// Runs the real binary on every case file under tests/cases and compares its
// whole standard output and exit status with the case's expectation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/case_file.h"
#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

constexpr std::string_view kBanner = "Scorevue  Version 1.63\n";

std::vector<std::filesystem::path> allCases() { return caseFilesUnder(CASES_DIR); }

std::string caseName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
  return caseTestName(CASES_DIR, info.param);
}

class CaseFileTest : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(CaseFileTest, OutputAndStatusMatch) {
  const CaseFile c = readCaseFile(GetParam());
  TempDir dir;
  if (c.score) dir.write(c.scoreFileName, *c.score);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runScorevue(c.arguments, setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, kBanner);
  EXPECT_EQ(run.out, c.expectedStdout);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseFileTest, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
}  // namespace scorevue::testing

namespace scorevue::testing {
namespace {

TEST(Sample, ShippedFileHoldsTheBytesOfItsCase) {
  const CaseFile c = readCaseFile(std::filesystem::path(CASES_DIR) / "sample" / "demo.case");
  std::ifstream in(std::filesystem::path(SAMPLES_DIR) / "demo.mus", std::ios::binary);
  const std::vector<std::uint8_t> shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(c.score.has_value());
  EXPECT_EQ(shipped, *c.score);
}

}  // namespace
}  // namespace scorevue::testing
