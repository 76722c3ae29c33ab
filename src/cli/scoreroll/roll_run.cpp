// Finding the score to draw, and drawing it where it is asked for.
#include "cli/scoreroll/roll_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/scorecheck/check_subjects.h"
#include "cli/scoreroll/roll_arguments.h"
#include "cli/common/version.h"
#include "roll/draw_roll.h"
#include "score/score_header.h"
#include "wad/wad_directory.h"

namespace scorevue {
namespace {

enum RollStatus : int { kDrawn = 0, kNotDrawn = 2, kBadUsage = 3 };

int fail(const std::string& name, const std::string& what) {
  std::fprintf(stderr, "scoreroll: %s: %s\n", name.c_str(), what.c_str());
  return kNotDrawn;
}

// Standard input is read twice, so it is kept in a file of its own first.
int keepStandardInput() {
  char path[] = "/tmp/scoreroll-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return -1;
  ::unlink(path);
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ::close(fd), -1;
    if (got == 0) return fd;
    for (ssize_t written = 0; written < got;) {
      const ssize_t n = ::write(fd, buffer + written, static_cast<std::size_t>(got - written));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return ::close(fd), -1;
      written += n;
    }
  }
}

// Each pass reads the kept descriptor from its start.
ScoreOpener openerOf(int fd, std::uint64_t start, std::uint64_t size) {
  return [fd, start, size]() -> std::unique_ptr<ScoreFile> {
    const int own = ::dup(fd);
    if (own < 0) return nullptr;
    ::lseek(own, 0, SEEK_SET);
    return std::make_unique<ScoreFile>(own, start, size);
  };
}

}  // namespace

int runScoreroll(int argc, char** argv) {
  const std::optional<RollArguments> arguments = parseRollArguments(argc, argv);
  if (!arguments) return kBadUsage;
  if (arguments->help) {
    std::fputs(rollUsage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? kDrawn : kNotDrawn;
  }
  if (arguments->version) {
    std::printf("scoreroll %.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
    return std::fflush(stdout) == 0 ? kDrawn : kNotDrawn;
  }

  // The score: standard input, a file, or ARCHIVE:LUMP.
  const std::string& input = arguments->input;
  std::string name = input;
  int fd = -1;
  std::uint64_t start = 0;
  std::uint64_t size = kToTheEnd;
  if (input == "-") {
    name = "<stdin>";
    fd = keepStandardInput();
    if (fd < 0) return fail(name, "cannot be read");
  } else {
    fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      const NamedLump lump = findNamedLump(input);
      if (!lump.subject) return fail(input, lump.error.empty() ? std::strerror(error) : lump.error);
      fd = ::open(lump.subject->path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return fail(input, std::strerror(errno));
      start = lump.subject->start;
      size = lump.subject->size;
    } else {
      struct stat info {};
      if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) return ::close(fd), fail(input, "is a directory");
      if (startsAsWad(fd))
        return ::close(fd), fail(input, "is a WAD archive; name one of its scores as " + input + ":LUMP");
    }
  }
  const ScoreOpener open = openerOf(fd, start, size);
  {
    // No picture, and no output file, for what is no score.
    const std::unique_ptr<ScoreFile> file = open();
    if (!file || !readScoreHeader(*file)) return ::close(fd), fail(name, "not a MUS score");
  }

  int outFd = STDOUT_FILENO;
  if (!arguments->output.empty()) {
    outFd = ::open(arguments->output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (outFd < 0) return ::close(fd), fail(arguments->output, std::strerror(errno));
  }
  bool written;
  {
    OutputBuffer out(outFd);
    drawRoll(open, name, arguments->roll, out);
    written = out.flush();
  }
  if (outFd != STDOUT_FILENO && ::close(outFd) != 0) written = false;
  ::close(fd);
  if (!written) return fail(arguments->output.empty() ? "<stdout>" : arguments->output, "cannot be written");
  return kDrawn;
}

}  // namespace scorevue
