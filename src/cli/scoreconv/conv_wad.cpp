// Naming, checking and writing scoreconv's WAD output.
#include "cli/scoreconv/conv_wad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ascii/ascii_case.h"
#include "cli/scoreconv/conv_pk3.h"
#include "cli/scoreconv/read_file.h"
#include "output/atomic_file.h"

namespace scorevue {
namespace {

// Looks only at the last path component and wants at least one character before the extension. For
// "out/.wad" the name starts at 4 and 8 is less than 4 + 4 + 1, so it is no WAD name; "out/a.wad",
// at 9, just passes.
bool hasWadExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (path.size() < start + kWadExtension.size() + 1) return false;
  return equalIgnoringAsciiCase(std::string_view(path).substr(path.size() - kWadExtension.size()), kWadExtension);
}

}  // namespace

WadState wadState(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return WadState::Missing;
  // Only a regular file is opened: a FIFO would wait for a writer.
  if (!S_ISREG(info.st_mode)) return WadState::Other;
  const OpenFile file(path);
  std::uint64_t size = 0;
  std::uint8_t first[4] = {};
  // A file shorter than four bytes fails this read and so counts as Other, like any file without a
  // WAD's first bytes.
  if (!file.regular(size) || !file.readAt(0, first)) return WadState::Other;
  const std::optional<WadKind> kind = wadKindOf(first);
  if (!kind) return WadState::Other;
  // An IWAD is told by its first bytes alone; its directory is not read, so Damaged is only ever
  // said of a PWAD.
  if (*kind == WadKind::Iwad) return WadState::Iwad;
  const std::optional<WadDirectory> directory =
      readWadDirectory(size, [&](std::uint64_t at, std::span<std::uint8_t> into) { return file.readAt(at, into); });
  return directory && !directory->damaged ? WadState::Pwad : WadState::Damaged;
}

// The whole of `output` is tried as an archive before it is split, so an existing archive with a
// colon in its name is still found. Only then does the last colon part ARCHIVE from LUMP.
std::optional<WadTarget> wadTarget(const std::string& output) {
  if (output == "-") return std::nullopt;
  const auto isWad = [](const std::string& path) {
    struct stat info {};
    // A folder is written into, whatever its name.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
    const WadState state = wadState(path);
    // The extension is enough for a path where nothing exists yet; without it, the file must
    // already hold a WAD.
    return hasWadExtension(path) || state == WadState::Pwad || state == WadState::Iwad || state == WadState::Damaged;
  };
  if (isZipFile(output)) return WadTarget{output, {}, true};
  if (isWad(output)) return WadTarget{output, {}};
  const std::size_t colon = output.rfind(':');
  if (colon == std::string::npos || colon + 1 == output.size()) return std::nullopt;
  const std::string lump = output.substr(colon + 1);
  if (isZipFile(output.substr(0, colon))) return WadTarget{output.substr(0, colon), lump, true};
  // A slash after the last colon means the colon belongs to a folder's name, as in "a:b/c". The
  // PK3 case is decided before this, so its lump may hold a slash.
  if (lump.find('/') != std::string::npos || !isWad(output.substr(0, colon))) return std::nullopt;
  return WadTarget{output.substr(0, colon), wadLumpName(lump)};
}

std::string writeWadArchive(const std::string& path, bool replaceOther, const std::vector<WadLumpIn>& lumps,
                            const std::vector<std::vector<std::uint8_t>>& bytes) {
  // The old archive is read whole before the new one is put in its place.
  const OpenFile old(path);
  std::uint64_t size = 0;
  // With `replaceOther`, or with no regular file at the path, `directory` stays empty and the plan
  // is made from the new lumps alone.
  const bool update = !replaceOther && old.regular(size);
  const ReadArchiveAt readOld = [&](std::uint64_t at, std::span<std::uint8_t> into) { return old.readAt(at, into); };
  std::optional<WadDirectory> directory;
  if (update) {
    directory = readWadDirectory(size, readOld);
    if (!directory) return "it is no longer a WAD archive";
  }
  const WadUpdate plan = planWadUpdate(directory ? &*directory : nullptr, lumps);
  if (!plan.error.empty()) return plan.error;
  AtomicFile file(path, AtomicFile::Replace::Allowed);
  if (file.failed()) return file.error();
  // Kept lumps are copied out of `old` while the new file is being written, so `old` has to stay
  // open until this returns. A false result means reading failed; a failed write is reported by
  // commit below.
  const bool read = writeWadUpdate(
      plan, readOld, [&](std::size_t i) { return std::span<const std::uint8_t>(bytes[i]); },
      [&](std::span<const std::uint8_t> piece) { file.write(piece); });
  if (!read) {
    file.abandon();
    return "the old archive could not be read";
  }
  return file.commit() ? std::string() : file.error();
}

}  // namespace scorevue
