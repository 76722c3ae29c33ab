// Turning FILE arguments into subjects: files, archives and their lumps.
#include "cli/check_subjects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "score/score_header.h"
#include "wad/wad_directory.h"

namespace scorevue {
namespace {

// Turns each FILE argument into subjects, in argument order. A name that opens is refused if it is
// a directory, searched for its score lumps if it is an archive, and otherwise taken whole; a name
// that does not open is tried as ARCHIVE:LUMP. A subject carries a path and a byte range rather
// than a descriptor, since the files opened here are closed again by the time the search returns.
// Trouble goes to stderr and sets `unreadable`, and the arguments after it are still handled.
void complain(const std::string& name, const std::string& what) {
  std::fprintf(stderr, "scorecheck: %s: %s\n", name.c_str(), what.c_str());
}

// Closes the descriptor when it goes.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor number twice, the second time perhaps on a file opened
  // since.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Up to `size` bytes from `offset`; fewer where the file ends (or cannot be
// read by offset, as a pipe cannot).
std::size_t readAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
    // A read cut short by a signal is asked for again; end of file and other errors end the loop
    // with what was got so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool isArchive(int fd) {
  std::array<std::uint8_t, 4> magic{};
  if (readAt(fd, 0, magic.data(), magic.size()) != magic.size()) return false;
  return std::memcmp(magic.data(), "IWAD", 4) == 0 || std::memcmp(magic.data(), "PWAD", 4) == 0;
}

bool isScoreAt(int fd, const LumpRange& range) {
  std::array<std::uint8_t, 4> magic{};
  // Without this a lump of 3 bytes would have its magic completed by whatever bytes follow it in
  // the archive.
  if (range.size < magic.size()) return false;
  return readAt(fd, range.start, magic.data(), magic.size()) == magic.size() && startsWithScoreMagic(magic);
}

// Every MUS lump a game would load, in directory order; the archive's
// damage is reported, and what could be read is still checked.
void addArchive(const std::string& name, int fd, Subjects& found) {
  const std::optional<WadDirectory> directory = readWadDirectory(fd);
  if (!directory) {
    complain(name, "damaged archive: the end of the file cuts its header");
    found.unreadable = true;
    return;
  }
  if (directory->damaged) {
    complain(name, "damaged archive: the directory lies partly or wholly outside the file (" +
                       std::to_string(directory->lumps.size()) + " entries could be read)");
    found.unreadable = true;
  }
  for (const WadLump* lump : effectiveLumps(*directory)) {
    const std::optional<LumpRange> range = lumpRange(*directory, *lump);
    if (!range) {
      complain(name, "damaged archive: lump " + std::string(lump->name()) + " starts outside the file");
      found.unreadable = true;
      continue;
    }
    if (!isScoreAt(fd, *range)) continue;
    found.subjects.push_back({name + ":" + std::string(lump->name()), name, range->start, range->size});
  }
}

// True means the name has been dealt with, by a subject or by a complaint; false leaves the caller
// to report why the name itself did not open.
bool addNamedLump(const std::string& name, Subjects& found) {
  const NamedLump lump = findNamedLump(name);
  if (lump.subject) {
    found.subjects.push_back(*lump.subject);
    return true;
  }
  if (lump.error.empty()) return false;
  complain(name, lump.error);
  found.unreadable = true;
  return true;
}

void addFile(const std::string& name, Subjects& found) {
  if (name == "-") {
    found.subjects.push_back({"<stdin>", "", 0, kToTheEnd});
    return;
  }
  const OpenFile file(name);
  if (file.fd() < 0) {
    // Kept before the lump search, whose own calls can change errno.
    const int error = errno;
    if (!addNamedLump(name, found)) {
      complain(name, std::strerror(error));
      found.unreadable = true;
    }
    return;
  }
  struct stat info {};
  // Opening a directory for reading succeeds, so it has to be asked for here.
  if (::fstat(file.fd(), &info) == 0 && S_ISDIR(info.st_mode)) {
    complain(name, "is a directory");
    found.unreadable = true;
    return;
  }
  if (isArchive(file.fd())) return addArchive(name, file.fd(), found);
  found.subjects.push_back({name, name, 0, kToTheEnd});
}

}  // namespace

// A result with neither subject nor error means the name could not be taken as ARCHIVE:LUMP at
// all; an error means the archive was read but the lump cannot be.
NamedLump findNamedLump(const std::string& name) {
  // The last colon splits the name, so the archive's path may hold colons: "a:b.wad:X" is lump X
  // of "a:b.wad".
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos) return {};
  const std::string archive = name.substr(0, colon);
  const OpenFile file(archive);
  if (file.fd() < 0) return {};
  const std::optional<WadDirectory> directory = readWadDirectory(file.fd());
  if (!directory) return {};
  const WadLump* lump = findLump(*directory, std::string_view(name).substr(colon + 1));
  const std::optional<LumpRange> range = lump ? lumpRange(*directory, *lump) : std::nullopt;
  if (!range) return {std::nullopt, lump ? "the lump starts outside the file" : "no such lump in " + archive};
  return {Subject{name, archive, range->start, range->size}, {}};
}

bool startsAsArchive(int fd) { return isArchive(fd); }

Subjects findSubjects(const std::vector<std::string>& files) {
  Subjects found;
  for (const std::string& name : files) addFile(name, found);
  return found;
}

}  // namespace scorevue
