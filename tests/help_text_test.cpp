// Every GNU-style tool's --help, run as the real program and compared
// whole with the text in tests/help/TOOL.txt: a change to an option's
// declaration shows here as a change to its help.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

struct Tool {
  std::string name;
  std::filesystem::path binary;
};

std::vector<Tool> tools() {
  std::vector<Tool> all = {
      {"scorecheck", scorecheckBinary()}, {"scoreroll", scorerollBinary()}, {"scoreconv", scoreconvBinary()}};
#ifdef SCOREPLAY_BINARY
  all.push_back({"scoreplay", SCOREPLAY_BINARY});
#endif
  return all;
}

std::string expectedHelp(const std::string& tool) {
  std::ifstream file(std::string(HELP_DIR) + "/" + tool + ".txt", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(HelpText, EachToolPrintsItsWholeHelp) {
  for (const Tool& tool : tools()) {
    const std::string expected = expectedHelp(tool.name);
    ASSERT_FALSE(expected.empty()) << tool.name;
    // --help, -h, and an unambiguous prefix of --help, with a FILE or not.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--he", "x.mus"}, {"x.mus", "-qh"}}) {
      if (arguments.back() == "-qh" && tool.name == "scoreroll") continue;  // scoreroll has no -q
      const RunResult run = runBinary(tool.binary, arguments);
      EXPECT_EQ(run.status, 0) << tool.name << " " << arguments[0];
      EXPECT_EQ(run.err, "") << tool.name << " " << arguments[0];
      EXPECT_EQ(run.out, expected) << tool.name << " " << arguments[0];
    }
  }
}

// The help fits a terminal of 80 columns.
TEST(HelpText, NoLinePassesColumn79) {
  for (const Tool& tool : tools()) {
    std::istringstream lines(expectedHelp(tool.name));
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 79u) << tool.name << ": " << line;
  }
}

}  // namespace
}  // namespace scorevue::testing
