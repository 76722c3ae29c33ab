// The top-level Makefile as `make demo` runs it: the build's own makes,
// which run under it, do not each say which directory they enter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

TEST(Makefile, MakesUnderItSayNoDirectoryAndStillShowTheirErrors) {
  const std::filesystem::path root = std::filesystem::path(SAMPLES_DIR).parent_path();
  TempDir dir;
  // A make of its own beside the project's Makefile: one that works, and
  // one whose command fails, each in a directory of its own, as the build's
  // makes are.
  std::filesystem::create_directory(dir.path() / "sub");
  const std::string inner = "good:\n\t@echo made\nbad:\n\t@echo broken >&2; exit 3\n";
  dir.write("sub/Makefile", std::vector<std::uint8_t>(inner.begin(), inner.end()));
  const std::string probe =
      "include " + (root / "Makefile").string() + "\ngood:\n\t@$(MAKE) -C sub good\nbad:\n\t@$(MAKE) -C sub bad\n";
  dir.write("probe.mk", std::vector<std::uint8_t>(probe.begin(), probe.end()));
  RunSetup setup;
  setup.workingDirectory = dir.path();

  const RunResult good = runBinary("/usr/bin/make", {"-f", "probe.mk", "good"}, setup);
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "made\n");
  EXPECT_EQ(good.err, "");

  const RunResult bad = runBinary("/usr/bin/make", {"-f", "probe.mk", "bad"}, setup);
  EXPECT_NE(bad.status, 0);
  EXPECT_EQ(bad.out.find("directory"), std::string::npos) << bad.out;
  EXPECT_NE(bad.err.find("broken\n"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("Error 3"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace scorevue::testing
