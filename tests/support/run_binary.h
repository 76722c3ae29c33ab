// Runs the built tool as a child process and collects what it did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scorevue::testing {

struct RunResult {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  bool timedOut = false;  // killed after RunSetup::timeout
  std::string out;
  std::string err;
};

struct RunSetup {
  std::filesystem::path workingDirectory = ".";
  // Where standard output goes: captured when empty, else this file opened
  // for writing (such as /dev/full).
  std::optional<std::string> stdoutPath;
  bool closeStdout = false;
  // Where standard input comes from: this file, when given.
  std::optional<std::string> stdinPath;
  int timeoutMilliseconds = 20000;
  // Where standard input comes from when no stdinPath is given and these
  // are: a pipe that is fed these pieces in turn, each only once the tool
  // has read all before it, so that its reads come in pieces.
  std::vector<std::vector<unsigned char>> stdinPieces;
  // The largest file the tool may write, when given: a write past it fails
  // with EFBIG (SIGXFSZ is ignored), as on a full disk.
  std::optional<std::uint64_t> fileSizeLimit;
};

std::filesystem::path scorevueBinary();
std::filesystem::path scorecheckBinary();
std::filesystem::path scorerollBinary();
std::filesystem::path scoreconvBinary();
// The player, or nothing when the build left it out.
std::optional<std::filesystem::path> scoreplayBinary();

// The package version the build passes to the tools (their --version).
inline constexpr std::string_view kPackageVersion = SCOREVUE_PACKAGE_VERSION;
// What scorevue writes first on standard error on every run: fixed text,
// whatever the package version.
inline constexpr std::string_view kExpectedBanner = "Scorevue  Version 1.63\n";
RunResult runScorevue(const std::vector<std::string>& arguments, const RunSetup& setup = {});
RunResult runBinary(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                    const RunSetup& setup = {});

// A fresh directory that removes itself.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, const std::vector<unsigned char>& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace scorevue::testing
