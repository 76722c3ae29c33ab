// Turning FILE arguments into subjects: files, archives and their lumps.
#include "cli/scorecheck/check_subjects.h"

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

// Only prints the line. A caller that reports a fault also sets found.unreadable, so keep the two
// together when adding a new one.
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
  // A copy would close the same descriptor twice, and the second close could hit another file that
  // had since been given that number.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Whether the lump begins with the MUS magic.
bool isScoreLump(int fd, const LumpRange& range) {
  std::array<std::uint8_t, 4> magic{};
  return readLumpStart(fd, range, magic) && startsWithScoreMagic(magic);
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
  // The range comes first because the magic is read through it. A lump that starts outside the
  // file is therefore reported whatever it holds, and the loop goes on to the next.
  for (const WadLump* lump : effectiveLumps(*directory)) {
    const std::optional<LumpRange> range = lumpRange(*directory, *lump);
    if (!range) {
      complain(name, "damaged archive: lump " + std::string(lump->name()) + " starts outside the file");
      found.unreadable = true;
      continue;
    }
    if (!isScoreLump(fd, *range)) continue;
    // Lump D_INTRO of songs.wad becomes "songs.wad:D_INTRO" with path "songs.wad"; subjects from
    // one archive share the path and differ in start and size.
    found.subjects.push_back({name + ":" + std::string(lump->name()), name, range->start, range->size});
  }
}

// True means the name is dealt with, as a subject or as a reported fault; false leaves addFile to
// report why the plain open failed.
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
  // The whole argument is tried as a file first, so an existing file with a colon in its name wins
  // over ARCHIVE:LUMP.
  const OpenFile file(name);
  if (file.fd() < 0) {
    // Saved at once, since addNamedLump opens files itself and can overwrite errno before the
    // message is made.
    const int error = errno;
    if (!addNamedLump(name, found)) {
      complain(name, std::strerror(error));
      found.unreadable = true;
    }
    return;
  }
  struct stat info {};
  // A directory opens read-only without an error, so the open above does not catch it.
  if (::fstat(file.fd(), &info) == 0 && S_ISDIR(info.st_mode)) {
    complain(name, "is a directory");
    found.unreadable = true;
    return;
  }
  if (startsAsWad(file.fd())) return addArchive(name, file.fd(), found);
  found.subjects.push_back({name, name, 0, kToTheEnd});
}

}  // namespace

NamedLump findNamedLump(const std::string& name) {
  // The last colon splits, so "a:b.wad:D_INTRO" is lump D_INTRO of "a:b.wad".
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos) return {};
  const std::string archive = name.substr(0, colon);
  const OpenFile file(archive);
  if (file.fd() < 0) return {};
  const std::optional<WadDirectory> directory = readWadDirectory(file.fd());
  if (!directory) return {};
  const WadLump* lump = findLump(*directory, std::string_view(name).substr(colon + 1));
  // A lump not found and a lump outside the file both leave the range empty; the lump pointer then
  // tells which message fits.
  const std::optional<LumpRange> range = lump ? lumpRange(*directory, *lump) : std::nullopt;
  if (!range) return {std::nullopt, lump ? "the lump starts outside the file" : "no such lump in " + archive};
  return {Subject{name, archive, range->start, range->size}, {}};
}

Subjects findSubjects(const std::vector<std::string>& files) {
  Subjects found;
  // A bad argument does not stop the later ones, and a file given twice is a subject twice.
  for (const std::string& name : files) addFile(name, found);
  return found;
}

}  // namespace scorevue
