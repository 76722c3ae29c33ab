// The two versions a user sees: scorevue's banner, which is fixed text of
// the listing whatever the package's version, and every tool's --version,
// which is the package version as the build sets it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/header_listing.h"
#include "support/case_file.h"
#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

// Written out here, byte for byte, so that no version bump can move it.
constexpr std::string_view kBannerBytes = "Scorevue  Version 1.63\n";

TEST(ListingBanner, IsTheSameFixedBytesOnEveryRun) {
  EXPECT_EQ(kListingBanner, kBannerBytes);
  EXPECT_EQ(kExpectedBanner, kBannerBytes);

  TempDir dir;
  dir.write("SONG.MUS", parseHexBytes(R"(
      "MUS" 1A  01 00  10 00  01 00  00 00  00 00  00 00   # header: length 1, start 0x10
      60                                                   # end of score
  )"));
  struct Run {
    std::vector<std::string> arguments;
    int status;
  };
  // A listing, a header left out, a missing file, a bad switch, the syntax text.
  const std::vector<Run> runs = {
      {{"SONG.MUS"}, 0}, {{"SONG.MUS", "/N"}, 0}, {{"NONE.MUS"}, 4}, {{"SONG.MUS", "/X"}, 2}, {{"/H"}, 1}};
  for (const Run& r : runs) {
    RunSetup setup;
    setup.workingDirectory = dir.path();
    const RunResult run = runScorevue(r.arguments, setup);
    const std::string shown = r.arguments[0] + (r.arguments.size() > 1 ? " " + r.arguments[1] : "");
    EXPECT_EQ(run.status, r.status) << shown;
    ASSERT_GE(run.err.size(), kBannerBytes.size()) << shown;
    EXPECT_EQ(run.err.substr(0, kBannerBytes.size()), kBannerBytes) << shown;
  }
  // The banner is all that a good listing writes on standard error.
  RunSetup setup;
  setup.workingDirectory = dir.path();
  EXPECT_EQ(runScorevue({"SONG.MUS"}, setup).err, kBannerBytes);
}

TEST(PackageVersion, EveryToolsVersionOptionPrintsTheBuildsVersion) {
  // The build's version is a dotted number such as 1.64.
  ASSERT_FALSE(kPackageVersion.empty());
  EXPECT_EQ(kPackageVersion.find_first_not_of("0123456789."), std::string_view::npos) << kPackageVersion;
  EXPECT_NE(kPackageVersion.find('.'), std::string_view::npos) << kPackageVersion;

  struct Tool {
    std::string name;
    std::filesystem::path binary;
  };
  std::vector<Tool> tools = {
      {"scorecheck", scorecheckBinary()}, {"scoreroll", scorerollBinary()}, {"scoreconv", scoreconvBinary()}};
  if (const auto player = scoreplayBinary()) tools.push_back({"scoreplay", *player});
  for (const Tool& tool : tools) {
    const RunResult run = runBinary(tool.binary, {"--version"});
    EXPECT_EQ(run.status, 0) << tool.name;
    EXPECT_EQ(run.out, tool.name + " " + std::string(kPackageVersion) + "\n");
    EXPECT_EQ(run.err, "") << tool.name;
  }
}

}  // namespace
}  // namespace scorevue::testing
