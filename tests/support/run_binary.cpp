// fork/exec of the tool with pipes for its standard streams.
#include "run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace scorevue::testing {

// Starts a tool in a child process, captures its output and reports how it ended. runBinary makes
// the pipes and forks; the child sets up its directory, limits and streams before execv, while the
// parent drains both output pipes until they close or the deadline passes, then reaps the child. A
// thread beside that loop feeds any input pieces. TempDir supplies a folder for such runs.
std::filesystem::path scorevueBinary() { return SCOREVUE_BINARY; }
std::filesystem::path scorecheckBinary() { return SCORECHECK_BINARY; }
std::filesystem::path scorerollBinary() { return SCOREROLL_BINARY; }
std::filesystem::path scoreconvBinary() { return SCORECONV_BINARY; }
std::optional<std::filesystem::path> scoreplayBinary() {
#ifdef SCOREPLAY_BINARY
  return std::filesystem::path(SCOREPLAY_BINARY);
#else
  return std::nullopt;
#endif
}

RunResult runScorevue(const std::vector<std::string>& arguments, const RunSetup& setup) {
  return runBinary(scorevueBinary(), arguments, setup);
}

RunResult runBinary(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                    const RunSetup& setup) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe");
  const std::string binary = tool.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int inPipe[2] = {-1, -1};
  if (!setup.stdinPieces.empty() && ::pipe(inPipe) != 0) throw std::runtime_error("pipe");

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    // The child must also close its copy of the write end, or its reads of standard input would
    // never reach end of file.
    if (inPipe[0] >= 0) {
      ::dup2(inPipe[0], STDIN_FILENO);
      ::close(inPipe[0]);
      ::close(inPipe[1]);
    }
    // Done before the opens and execv, so relative stdoutPath, stdinPath and tool paths are looked
    // up from the working directory. A failed setup step shows up in the parent as status 127.
    if (::chdir(setup.workingDirectory.c_str()) != 0) ::_exit(127);
    if (setup.fileSizeLimit) {
      const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
      ::signal(SIGXFSZ, SIG_IGN);
    }
    if (setup.closeStdout) {
      ::close(STDOUT_FILENO);
    } else if (setup.stdoutPath) {
      // Without O_CREAT the file must already exist.
      const int fd = ::open(setup.stdoutPath->c_str(), O_WRONLY);
      if (fd < 0) ::_exit(127);
      ::dup2(fd, STDOUT_FILENO);
      ::close(fd);
    } else {
      ::dup2(outPipe[1], STDOUT_FILENO);
    }
    if (setup.stdinPath) {
      const int fd = ::open(setup.stdinPath->c_str(), O_RDONLY);
      if (fd < 0) ::_exit(127);
      ::dup2(fd, STDIN_FILENO);
      ::close(fd);
    }
    ::dup2(errPipe[1], STDERR_FILENO);
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[0]);
    ::close(errPipe[1]);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The feeder keeps a copy of the read end, to see how much is left unread.
  std::atomic<bool> childDone{false};
  std::thread feeder;
  if (inPipe[0] >= 0) {
    feeder = std::thread([&] {
      for (const std::vector<unsigned char>& piece : setup.stdinPieces) {
        int unread = 1;
        // FIONREAD gives the bytes the tool has yet to read. The next piece waits for zero, since
        // one read could otherwise return two pieces joined. childDone ends the wait if the tool
        // exits with input left.
        while (!childDone && ::ioctl(inPipe[0], FIONREAD, &unread) == 0 && unread > 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (childDone || ::write(inPipe[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
      }
      ::close(inPipe[1]);
    });
  }
  RunResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(setup.timeoutMilliseconds);
  // Both pipes are drained together: reading one to its end first could leave the tool blocked on
  // the other once that pipe filled up.
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(child, SIGKILL);
      for (pollfd& p : fds)
        if (p.fd >= 0) ::close(p.fd);
      break;
    }
    // A timeout or an interrupted poll goes round again, and the deadline check above decides
    // whether to stop.
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        // poll ignores negative descriptors, and the timeout branch skips them, so the pipe is not
        // closed twice.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  // Releases a feeder still waiting for the tool to read. The read end is closed only after the
  // join, because the feeder queries it.
  childDone = true;
  if (feeder.joinable()) feeder.join();
  if (inPipe[0] >= 0) ::close(inPipe[0]);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  return result;
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so `pattern` then holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "scorevue-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const std::vector<unsigned char>& bytes) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

}  // namespace scorevue::testing
