// Reading ZIP archives without libzip, by the project's own directory
// reader: the archive is held in memory (a file's range is read whole),
// stored members are taken as they are and deflated ones inflated by
// raw_inflate. Same members, names, bytes and checks as the libzip reader.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zip/raw_inflate.h"
#include "zip/zip_archive.h"
#include "zip/zip_directory.h"
#include "zip/zip_layout.h"
#include "zip/zip_reading.h"
#include "zip/zip_update.h"

namespace scorevue {

// Opens an archive from a descriptor or from shared memory, lists its members and gives out their
// content. open reads the file's range into memory and passes it to openBytes, which parses the
// directory and keeps bytes and entries together in this Handle. read and readStart find the
// member's entry again by its index and both go through decompress; only read then checks length
// and CRC. The spans held here and in the entries point into `bytes`, which must therefore live as
// long as they do.
struct ZipArchive::Handle {
  Bytes bytes;                          // the archive's file or memory
  std::span<const std::uint8_t> whole;  // the range of `bytes` that is the archive
  std::vector<ZipEntry> entries;        // the central directory, folders and all
};

namespace {

// Up to `most` bytes of the entry's content.
ZipRead decompress(std::span<const std::uint8_t> archive, const ZipEntry& entry, std::uint64_t most) {
  ZipRead result;
  if ((entry.flags & zip_layout::kFlagEncrypted) != 0) {
    result.error = "encrypted";
    return result;
  }
  if (entry.method != zip_layout::kStored && entry.method != zip_layout::kDeflated) {
    result.error = "unsupported compression method " + std::to_string(entry.method);
    return result;
  }
  const ZipData data = zipEntryData(archive, entry);
  if (!data.error.empty()) {
    result.error = data.error;
    return result;
  }
  // Capped before the cast, which would otherwise wrap where size_t has 32 bits: 0x100000001 would
  // turn into 1.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(most, SIZE_MAX));
  // The length comes from the compressed size, not from entry.size. If the two disagree, no error
  // arises here; read finds it when it compares lengths.
  if (entry.method == zip_layout::kStored) {
    const std::size_t taken = std::min(wanted, data.bytes.size());
    result.bytes.assign(data.bytes.begin(), data.bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    return result;
  }
  // Bytes and error are both passed on as they come; read drops the bytes on an error, readStart
  // does not.
  Inflated inflated = inflateRaw(data.bytes, entry.size, wanted);
  result.bytes = std::move(inflated.bytes);
  result.error = std::move(inflated.error);
  return result;
}

// The member's entry, when it is one of these.
const ZipEntry* entryOf(const std::vector<ZipEntry>& entries, const ZipMember& member) {
  // The index counts entries with folders included, and is checked before the cast so that it
  // cannot be narrowed into range.
  if (member.index >= entries.size()) return nullptr;
  const ZipEntry& entry = entries[static_cast<std::size_t>(member.index)];
  // The path is compared too, since a member taken from another archive may have an index that is
  // valid here but names a different entry.
  return entry.path == member.path ? &entry : nullptr;
}

// The archive's own bytes read from `fd`, by offset.
std::string readRange(int fd, std::uint64_t start, std::uint64_t length, std::vector<std::uint8_t>& into) {
  into.resize(static_cast<std::size_t>(length));
  std::size_t done = 0;
  while (done < into.size()) {
    // pread may return fewer bytes than asked, so each pass goes on from `done`; it also leaves
    // the descriptor's own file position alone.
    const ssize_t got = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(start + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::string(kCannotRead) + std::strerror(errno);
    // The file ended before the expected length, as when it shrinks after fstat. This is no error
    // here: the buffer is cut to what was read, and the directory reader judges it.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  into.resize(done);
  return {};
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, std::vector<ZipMember> members)
    : handle_(std::move(handle)), members_(std::move(members)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

ZipOpened ZipArchive::open(int fd, std::uint64_t start, std::optional<std::uint64_t> size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {std::nullopt, std::string(kCannotRead) + std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return {std::nullopt, std::string(kCannotRead) + "not a regular file"};
  // rangeSize clamps to the file: with 100 bytes, a start of 90 and a size of 20 it gives 10, and
  // a start past the end gives 0.
  const std::uint64_t length = rangeSize(static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)), start, size);
  if (length == 0) return {std::nullopt, std::string(kNoCentralDirectory)};
  if (length > SIZE_MAX) return {std::nullopt, std::string(kCannotRead) + "too large to hold in memory"};
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  if (std::string error = readRange(fd, start, length, *bytes); !error.empty()) return {std::nullopt, error};
  // Taken before the call, because arguments are evaluated in no fixed order and `bytes` may
  // already be moved from when a later one is read.
  const std::size_t held = bytes->size();
  // The start is 0 because the buffer already begins at the range's first byte.
  return openBytes(std::move(bytes), 0, held);
}

ZipOpened ZipArchive::openBytes(Bytes bytes, std::uint64_t start, std::optional<std::uint64_t> size) {
  // A null pointer counts as an empty archive. A length above 0 also proves that `start` lies
  // inside the bytes, which subspan below requires.
  const std::uint64_t length = bytes ? rangeSize(bytes->size(), start, size) : 0;
  if (length == 0) return {std::nullopt, std::string(kNoCentralDirectory)};
  auto handle = std::make_unique<Handle>();
  // Made while `bytes` can still be dereferenced. Moving the shared pointer afterwards leaves the
  // vector where it is, so the span stays valid.
  handle->whole =
      std::span<const std::uint8_t>(*bytes).subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
  handle->bytes = std::move(bytes);
  ZipDirectory directory = readZipDirectory(handle->whole);
  if (!directory.error.empty()) return {std::nullopt, std::move(directory.error)};
  handle->entries = std::move(directory.entries);
  std::vector<ZipMember> members;
  for (std::size_t index = 0; index < handle->entries.size(); ++index) {
    const ZipEntry& entry = handle->entries[index];
    if (isDirectory(entry.path)) continue;
    ZipMember member;
    member.path = entry.path;
    member.size = entry.size;
    // The position among all entries, not among members: with a folder at 0 and a file at 1, the
    // first member has index 1. entryOf relies on this.
    member.index = index;
    member.encrypted = (entry.flags & zip_layout::kFlagEncrypted) != 0;
    members.push_back(std::move(member));
  }
  return {ZipArchive(std::move(handle), std::move(members)), {}};
}

ZipRead ZipArchive::read(const ZipMember& member, std::size_t limit) const {
  // Refused on the stated size, before anything is decompressed.
  if (member.size > limit) return {{}, "too large (over " + sizeText(limit) + ")"};
  const ZipEntry* found = entryOf(handle_->entries, member);
  if (found == nullptr) return {{}, "not a member of this archive"};
  const ZipEntry& entry = *found;
  // One byte past the stated size tells a member that inflates further.
  ZipRead result = decompress(handle_->whole, entry, member.size + 1);
  if (!result.ok()) return result;
  // With a stated size of 10, 11 bytes were asked for: getting 11 is too large, 8 is cut off, and
  // exactly 10 goes on to the CRC.
  if (result.bytes.size() > member.size)
    result.error = "too large: inflates past its stated size of " + std::to_string(member.size) + " bytes";
  else if (result.bytes.size() < member.size)
    result.error =
        "cut off: " + std::to_string(result.bytes.size()) + " of its stated " + std::to_string(member.size) + " bytes";
  else if (zipCrc32(result.bytes) != entry.crc)
    result.error = "CRC mismatch";
  // Content that failed a check is not handed out beside its error.
  if (!result.ok()) result.bytes.clear();
  return result;
}

ZipRead ZipArchive::readStart(const ZipMember& member, std::size_t count) const {
  const ZipEntry* found = entryOf(handle_->entries, member);
  if (found == nullptr) return {{}, "not a member of this archive"};
  // No CRC check is made, since the CRC covers the whole content and this may be only a part. A
  // count of 16 on a member of 10 bytes asks for 10.
  return decompress(handle_->whole, *found, std::min<std::uint64_t>(count, member.size));
}

}  // namespace scorevue
