// A conversion ended by a signal halfway leaves nothing behind: not the
// output, not its temporary file. The score comes on a pipe that the test
// holds open, so the tool is surely halfway when the signal comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"

extern char** environ;

namespace scorevue::testing {
namespace {

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

class EndedBySignal : public ::testing::TestWithParam<int> {};

TEST_P(EndedBySignal, LeavesNoFileBehind) {
  TempDir dir;
  const std::filesystem::path out = dir.path() / "out";
  std::filesystem::create_directory(out);
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  const std::string tool = scoreconvBinary().string();
  const std::string target = (out / "SONG.mid").string();
  std::vector<std::string> arguments = {tool, "-", "-o", target};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  // A header and a first event, then nothing more for now.
  const unsigned char start[] = {'M', 'U', 'S', 0x1A, 0x20, 0, 0x12, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x90, 0x3C, 0x46};
  ASSERT_EQ(::write(input[1], start, sizeof start), static_cast<ssize_t>(sizeof start));
  // The temporary file appears once the conversion has begun; the signal
  // follows at once, so it may come in the very instant the file is made.
  bool begun = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!begun && std::chrono::steady_clock::now() < giveUp) begun = !namesIn(out).empty();
  EXPECT_TRUE(begun) << "no temporary file appeared";
  ASSERT_EQ(::kill(child, GetParam()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(input[1]);
  EXPECT_TRUE(WIFSIGNALED(status));
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), GetParam());
  }
  EXPECT_EQ(namesIn(out), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

}  // namespace
}  // namespace scorevue::testing
