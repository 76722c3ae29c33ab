// Naming and writing scoreconv's PK3 output.
#include "cli/scoreconv/conv_pk3.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/common/output_paths.h"
#include "cli/scoreconv/conv_options.h"
#include "cli/scoreconv/read_file.h"
#include "output/atomic_file.h"
#include "zip/zip_update.h"

namespace scorevue {
namespace {

// Where a new member goes, as a PK3's music does.
constexpr std::string_view kMusicFolder = "music/";

}  // namespace

bool isZipFile(const std::string& path) { return archiveAt(path) == FileKind::Zip; }

ZipOpened openZipFile(const std::string& path) {
  // O_NOCTTY keeps a path that names a terminal from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {std::nullopt, std::strerror(errno)};
  // The descriptor is closed before the result is used, so later lookups in the archive must not
  // need it.
  ZipOpened opened = ZipArchive::open(fd);
  ::close(fd);
  return opened;
}

// An existing member keeps its own path, so the score replaces it. With no match, "D_INTRO" gives
// "music/D_INTRO.mus", while "intro.lmp" has a dot and stays as it is. planWad turns away empty
// names, "." and "..", and names ending in a slash beforehand.
std::string zipMemberPath(const ZipArchive& archive, const std::string& name) {
  if (const ZipMember* member = findZipMember(archive, name)) return member->path;
  if (name.find('/') != std::string::npos || name.find('.') != std::string::npos) return name;
  return std::string(kMusicFolder) + name + std::string(extensionOf<OutputFormat>(kConvFormats, OutputFormat::Mus));
}

// Both vectors must have the same length and order; runScoreconv appends to them together. An
// empty string means success.
std::string writeZipFile(const std::string& path, const std::vector<std::string>& paths,
                         const std::vector<std::vector<std::uint8_t>>& bytes) {
  // The old archive is read whole before the new one is put in its place.
  const OpenFile file(path);
  std::uint64_t size = 0;
  // Conversion ran since the archive was planned, so the path is checked again, and this call also
  // gives the size for the buffer.
  if (!file.regular(size)) return "it is no longer a regular file";
  std::vector<std::uint8_t> old(static_cast<std::size_t>(size));
  if (!file.readAt(0, old)) return "the old archive could not be read";
  std::vector<ZipMemberIn> members;
  for (std::size_t i = 0; i < paths.size(); ++i) members.push_back({paths[i], bytes[i]});
  std::vector<std::uint8_t> made;
  // The new archive is built in memory first, so an error here returns before any output is
  // opened.
  if (std::string error = updateZip(old, members, made); !error.empty()) return error;
  AtomicFile written(path, AtomicFile::Replace::Allowed);
  if (written.failed()) return written.error();
  written.write(made);
  return written.commit() ? std::string() : written.error();
}

}  // namespace scorevue
