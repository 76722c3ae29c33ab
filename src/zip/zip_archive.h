// ZIP (PK3) archives, read safely from untrusted files: the members the
// central directory lists, and each member's bytes, decompressed into
// memory within a limit. Nothing here knows what the members hold, and
// nothing is printed: every fault is an error message for the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// libzip's own types, for the reader's private parts.
struct zip_source;
struct zip_error;

namespace scorevue {

// The most a member may inflate to unless the caller asks for another limit.
inline constexpr std::size_t kZipReadLimit = std::size_t{64} << 20;

// One file of the archive (directories are left out).
struct ZipMember {
  std::string path;         // as stored, folders and all: "music/D_RUNNIN.mus"
  std::uint64_t size = 0;   // the uncompressed size the archive states
  std::uint64_t index = 0;  // the member's place in the central directory
  bool encrypted = false;
};

// A member's bytes, or why they could not be read (`error` not empty).
struct ZipRead {
  std::vector<std::uint8_t> bytes;
  std::string error;
  bool ok() const { return error.empty(); }
};

struct ZipOpened;

// An open archive; move-only. Reading a member does not disturb the others:
// a damaged member is an error of its own and the rest stay readable.
class ZipArchive {
 public:
  // Bytes in memory, shared with the caller.
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

  // Reads the central directory of the open file `fd`, or of the `size`
  // bytes from `start` (an archive inside another; a range running past the
  // end of the file ends there). The descriptor is duplicated and read by
  // offset: the caller keeps it, its position not moved.
  static ZipOpened open(int fd, std::uint64_t start = 0, std::optional<std::uint64_t> size = std::nullopt);
  // The same for an archive in memory (standard input, a member of another
  // archive); the archive keeps a share of the bytes.
  static ZipOpened openBytes(Bytes bytes, std::uint64_t start = 0, std::optional<std::uint64_t> size = std::nullopt);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  // The files, in the central directory's order.
  const std::vector<ZipMember>& members() const { return members_; }

  // Decompresses a member of this archive into memory. A stated size above
  // `limit`, data inflating past the stated size, a CRC mismatch, data cut
  // off, encryption or an unknown compression method is an error. Reads
  // from several threads take turns.
  ZipRead read(const ZipMember& member, std::size_t limit = kZipReadLimit) const;
  // Decompresses only the first `count` bytes of a member (fewer where it
  // holds fewer), to tell what it holds; its CRC is not checked.
  ZipRead readStart(const ZipMember& member, std::size_t count) const;

 private:
  struct Handle;
  ZipArchive(std::unique_ptr<Handle> handle, std::vector<ZipMember> members);
  static ZipOpened openSource(std::unique_ptr<Handle> handle, ::zip_source* source, ::zip_error* error);

  std::unique_ptr<Handle> handle_;
  std::vector<ZipMember> members_;
};

// The archive, or why it could not be opened (`error` not empty).
struct ZipOpened {
  std::optional<ZipArchive> archive;
  std::string error;
};

// Whether a file begins as a ZIP archive: a local file header, or the end
// record of an archive with no members.
bool startsAsZip(std::span<const std::uint8_t> firstBytes);

// A member's lump name: its file name without folders or extension
// ("music/D_RUNNIN.mus" is D_RUNNIN).
std::string_view zipLumpName(std::string_view path);

// The member whose path is `name` ignoring case, else the one whose lump
// name is `name` ignoring case; where several fit, the last. None when no
// member fits.
const ZipMember* findZipMember(const ZipArchive& archive, std::string_view name);

}  // namespace scorevue
