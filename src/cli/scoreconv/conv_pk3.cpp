// Naming and writing scoreconv's PK3 output.
#include "cli/scoreconv/conv_pk3.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/common/output_paths.h"
#include "output/atomic_file.h"
#include "zip/zip_update.h"

namespace scorevue {
namespace {

// Where a new member goes, as a PK3's music does.
constexpr std::string_view kMusicFolder = "music/";
constexpr std::string_view kScoreExtension = ".mus";

// A whole regular file's bytes, or the system's words for why not.
std::string readFile(const std::string& path, std::vector<std::uint8_t>& into) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
  std::string error;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "not a regular file";
  } else {
    into.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < into.size()) {
      const ssize_t got = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        error = got < 0 ? std::strerror(errno) : "it became shorter as it was read";
        break;
      }
      done += static_cast<std::size_t>(got);
    }
  }
  ::close(fd);
  return error;
}

}  // namespace

bool isZipFile(const std::string& path) { return archiveAt(path) == FileKind::Zip; }

ZipOpened openZipFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {std::nullopt, std::strerror(errno)};
  ZipOpened opened = ZipArchive::open(fd);
  ::close(fd);
  return opened;
}

std::string zipMemberPath(const ZipArchive& archive, const std::string& name) {
  if (const ZipMember* member = findZipMember(archive, name)) return member->path;
  if (name.find('/') != std::string::npos || name.find('.') != std::string::npos) return name;
  return std::string(kMusicFolder) + name + std::string(kScoreExtension);
}

std::string writeZipFile(const std::string& path, const std::vector<std::string>& paths,
                         const std::vector<std::vector<std::uint8_t>>& bytes) {
  // The old archive is read whole before the new one is put in its place.
  std::vector<std::uint8_t> old;
  if (std::string error = readFile(path, old); !error.empty()) return error;
  std::vector<ZipMemberIn> members;
  for (std::size_t i = 0; i < paths.size(); ++i) members.push_back({paths[i], bytes[i]});
  std::vector<std::uint8_t> made;
  if (std::string error = updateZip(old, members, made); !error.empty()) return error;
  AtomicFile file(path, AtomicFile::Replace::Allowed);
  if (file.failed()) return file.error();
  file.write(made);
  return file.commit() ? std::string() : file.error();
}

}  // namespace scorevue
