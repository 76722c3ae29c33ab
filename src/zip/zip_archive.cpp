// Reading ZIP archives through libzip: the archive read by offset from a
// duplicated descriptor, or from bytes in memory; members decompressed in
// chunks, never past their stated size and a byte.
#include "zip/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "zip/file_source.h"
#include "zip/libzip_loader.h"
#include "zip/zip_reading.h"

namespace scorevue {

struct ZipArchive::Handle {
  zip_t* archive = nullptr;
  Bytes bytes;      // the archive itself when it is read from memory
  std::mutex turn;  // libzip reads one member at a time
  ~Handle() {
    if (archive != nullptr) libzip().zip_discard(archive);
  }
};

namespace {

// A member is decompressed this much at a time.
constexpr std::size_t kChunkSize = std::size_t{64} << 10;
// The central directory is taken as it is (no ZIP_CHECKCONS, which fails
// the whole archive for one member's damage): a member whose local header
// does not match it fails on its own when read.
constexpr int kOpenFlags = ZIP_RDONLY;

constexpr std::string_view kDamagedArchive = "damaged ZIP archive: ";

std::string errorText(zip_error_t* error) { return libzip().zip_error_strerror(error); }

// Why the archive could not be opened; `error` is ours and is let go.
std::string archiveError(zip_error_t* error) {
  std::string text = libzip().zip_error_code_zip(error) == ZIP_ER_NOZIP
                         ? std::string(kNoCentralDirectory)
                         : std::string(kDamagedArchive) + errorText(error);
  libzip().zip_error_fini(error);
  return text;
}

// Why a member could not be read, in words of its own for the faults
// damaged archives show, else in libzip's.
std::string memberError(zip_error_t* error) {
  switch (libzip().zip_error_code_zip(error)) {
    case ZIP_ER_CRC: return "CRC mismatch";
    case ZIP_ER_EOF: return "cut off: the archive ends inside its data";
    case ZIP_ER_SEEK:
    case ZIP_ER_INVAL: return "damaged: its data lies outside the archive";
    case ZIP_ER_INCONS: return "damaged: its headers disagree";
    default: return "damaged: " + errorText(error);
  }
}

// The files the central directory lists, in its order.
std::vector<ZipMember> listMembers(zip_t* archive) {
  std::vector<ZipMember> members;
  const zip_int64_t count = libzip().zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    libzip().zip_stat_init(&stat);
    const auto index = static_cast<zip_uint64_t>(i);
    if (libzip().zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0)
      continue;
    if (isDirectory(stat.name)) continue;
    ZipMember member;
    member.path = stat.name;
    member.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
    member.index = index;
    member.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
    members.push_back(std::move(member));
  }
  return members;
}

// Reads up to `most` bytes of the member; an error where the member cannot
// be read or fails in the reading.
ZipRead decompress(zip_t* archive, const ZipMember& member, std::uint64_t most) {
  ZipRead result;
  zip_stat_t stat;
  libzip().zip_stat_init(&stat);
  if (libzip().zip_stat_index(archive, member.index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
      member.path != stat.name) {
    result.error = "not a member of this archive";
    return result;
  }
  if (member.encrypted) {
    result.error = "encrypted";
    return result;
  }
  if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && libzip().zip_compression_method_supported(stat.comp_method, 0) == 0) {
    result.error = "unsupported compression method " + std::to_string(stat.comp_method);
    return result;
  }
  zip_file_t* file = libzip().zip_fopen_index(archive, member.index, 0);
  if (file == nullptr) {
    result.error = memberError(libzip().zip_get_error(archive));
    return result;
  }
  while (result.bytes.size() < most) {
    const std::size_t at = result.bytes.size();
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, most - at));
    result.bytes.resize(at + wanted);
    const zip_int64_t got = libzip().zip_fread(file, result.bytes.data() + at, wanted);
    if (got < 0) {
      result.error = memberError(libzip().zip_file_get_error(file));
      break;
    }
    result.bytes.resize(at + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  libzip().zip_fclose(file);
  if (!result.error.empty()) result.bytes.clear();
  return result;
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, std::vector<ZipMember> members)
    : handle_(std::move(handle)), members_(std::move(members)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

// The archive that `source` reads, its directory read; the error is let go.
ZipOpened ZipArchive::openSource(std::unique_ptr<Handle> handle, zip_source_t* source, zip_error_t* error) {
  handle->archive = libzip().zip_open_from_source(source, kOpenFlags, error);
  if (handle->archive == nullptr) {
    libzip().zip_source_free(source);
    return {std::nullopt, archiveError(error)};
  }
  libzip().zip_error_fini(error);
  std::vector<ZipMember> members = listMembers(handle->archive);
  return {ZipArchive(std::move(handle), std::move(members)), {}};
}

ZipOpened ZipArchive::open(int fd, std::uint64_t start, std::optional<std::uint64_t> size) {
  if (loadLibzip() == nullptr) return {std::nullopt, libzipMissing()};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {std::nullopt, std::string(kCannotRead) + std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return {std::nullopt, std::string(kCannotRead) + "not a regular file"};
  const std::uint64_t length = rangeSize(static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)), start, size);
  if (length == 0) return {std::nullopt, std::string(kNoCentralDirectory)};
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return {std::nullopt, std::string(kCannotRead) + std::strerror(errno)};
  zip_error_t error;
  libzip().zip_error_init(&error);
  zip_source_t* source = fileRangeSource(own, start, length, &error);
  if (source == nullptr) return {std::nullopt, archiveError(&error)};
  return openSource(std::make_unique<Handle>(), source, &error);
}

ZipOpened ZipArchive::openBytes(Bytes bytes, std::uint64_t start, std::optional<std::uint64_t> size) {
  if (loadLibzip() == nullptr) return {std::nullopt, libzipMissing()};
  const std::uint64_t length = bytes ? rangeSize(bytes->size(), start, size) : 0;
  if (length == 0) return {std::nullopt, std::string(kNoCentralDirectory)};
  auto handle = std::make_unique<Handle>();
  handle->bytes = std::move(bytes);
  zip_error_t error;
  libzip().zip_error_init(&error);
  zip_source_t* source = libzip().zip_source_buffer_create(handle->bytes->data() + start, length, 0, &error);
  if (source == nullptr) return {std::nullopt, archiveError(&error)};
  return openSource(std::move(handle), source, &error);
}

ZipRead ZipArchive::read(const ZipMember& member, std::size_t limit) const {
  // Refused before anything is allocated for it.
  if (member.size > limit) return {{}, "too large (over " + sizeText(limit) + ")"};
  std::lock_guard lock(handle_->turn);
  // One byte past the stated size tells a member that inflates further;
  // reading to the end is also what makes libzip check the CRC.
  ZipRead result = decompress(handle_->archive, member, member.size + 1);
  if (!result.ok()) return result;
  if (result.bytes.size() > member.size)
    result.error = "too large: inflates past its stated size of " + std::to_string(member.size) + " bytes";
  else if (result.bytes.size() < member.size)
    result.error =
        "cut off: " + std::to_string(result.bytes.size()) + " of its stated " + std::to_string(member.size) + " bytes";
  if (!result.ok()) result.bytes.clear();
  return result;
}

ZipRead ZipArchive::readStart(const ZipMember& member, std::size_t count) const {
  std::lock_guard lock(handle_->turn);
  return decompress(handle_->archive, member, std::min<std::uint64_t>(count, member.size));
}

}  // namespace scorevue
