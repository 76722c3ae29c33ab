// Reading ZIP archives through libzip: the archive read by offset from a
// duplicated descriptor, or from bytes in memory; members decompressed in
// chunks, never past their stated size and a byte.
#include "zip/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace scorevue {

struct ZipArchive::Handle {
  zip_t* archive = nullptr;
  std::vector<std::uint8_t> bytes;  // the archive itself when it was read from memory
  ~Handle() {
    if (archive != nullptr) zip_discard(archive);
  }
};

namespace {

// A member is decompressed this much at a time.
constexpr std::size_t kChunkSize = std::size_t{64} << 10;
// The central directory is taken as it is; a member whose local header does
// not match it fails on its own when read.
constexpr int kOpenFlags = ZIP_RDONLY;

constexpr std::string_view kDamagedArchive = "damaged ZIP archive: ";
constexpr std::string_view kNoCentralDirectory = "damaged ZIP archive: no central directory found";

std::string errorText(zip_error_t* error) { return zip_error_strerror(error); }

// Why the archive could not be opened; `error` is ours and is let go.
std::string archiveError(zip_error_t* error) {
  std::string text = zip_error_code_zip(error) == ZIP_ER_NOZIP ? std::string(kNoCentralDirectory)
                                                               : std::string(kDamagedArchive) + errorText(error);
  zip_error_fini(error);
  return text;
}

// Why a member could not be read, in words of its own for the faults
// damaged archives show, else in libzip's.
std::string memberError(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_CRC: return "CRC mismatch";
    case ZIP_ER_EOF: return "cut off: the archive ends inside its data";
    case ZIP_ER_SEEK:
    case ZIP_ER_INVAL: return "damaged: its data lies outside the archive";
    case ZIP_ER_INCONS: return "damaged: its headers disagree";
    default: return "damaged: " + errorText(error);
  }
}

std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  return bytes % kMiB == 0 && bytes > 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

// A source that reads the file by offset (pread), so that the descriptor
// it duplicated, and the caller's, keep their position.
struct FileSource {
  int fd = -1;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  zip_error_t error{};
};

zip_int64_t readFileSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<FileSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN: source->offset = 0; return 0;
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_READ: {
      const std::uint64_t left = source->size - std::min(source->offset, source->size);
      const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>({length, left, SSIZE_MAX}));
      ssize_t got = 0;
      do got = ::pread(source->fd, data, wanted, static_cast<off_t>(source->offset));
      while (got < 0 && errno == EINTR);
      if (got < 0) {
        zip_error_set(&source->error, ZIP_ER_READ, errno);
        return -1;
      }
      source->offset += static_cast<std::uint64_t>(got);
      return got;
    }
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) {
        zip_error_set(&source->error, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = source->size;
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
      ::close(source->fd);
      zip_error_fini(&source->error);
      delete source;
      return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t at = zip_source_seek_compute_offset(source->offset, source->size, data, length, &source->error);
      if (at < 0) return -1;
      source->offset = static_cast<std::uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(source->offset);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default: zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

bool isDirectory(std::string_view path) { return !path.empty() && path.back() == '/'; }

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, std::vector<ZipMember> members)
    : handle_(std::move(handle)), members_(std::move(members)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

namespace {

// The files the central directory lists, in its order.
std::vector<ZipMember> listMembers(zip_t* archive) {
  std::vector<ZipMember> members;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    const auto index = static_cast<zip_uint64_t>(i);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) continue;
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

}  // namespace

ZipOpened ZipArchive::open(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return {std::nullopt, std::string("cannot read the ZIP archive: ") + std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return {std::nullopt, "cannot read the ZIP archive: not a regular file"};
  if (info.st_size <= 0) return {std::nullopt, std::string(kNoCentralDirectory)};
  auto* state = new FileSource;
  state->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  state->size = static_cast<std::uint64_t>(info.st_size);
  zip_error_init(&state->error);
  if (state->fd < 0) {
    const int failure = errno;
    delete state;
    return {std::nullopt, std::string("cannot read the ZIP archive: ") + std::strerror(failure)};
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(readFileSource, state, &error);
  if (source == nullptr) {
    readFileSource(state, nullptr, 0, ZIP_SOURCE_FREE);
    return {std::nullopt, archiveError(&error)};
  }
  auto handle = std::make_unique<Handle>();
  handle->archive = zip_open_from_source(source, kOpenFlags, &error);
  if (handle->archive == nullptr) {
    zip_source_free(source);
    return {std::nullopt, archiveError(&error)};
  }
  zip_error_fini(&error);
  std::vector<ZipMember> members = listMembers(handle->archive);
  return {ZipArchive(std::move(handle), std::move(members)), {}};
}

ZipOpened ZipArchive::openBytes(std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) return {std::nullopt, std::string(kNoCentralDirectory)};
  auto handle = std::make_unique<Handle>();
  handle->bytes = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(handle->bytes.data(), handle->bytes.size(), 0, &error);
  if (source == nullptr) return {std::nullopt, archiveError(&error)};
  handle->archive = zip_open_from_source(source, kOpenFlags, &error);
  if (handle->archive == nullptr) {
    zip_source_free(source);
    return {std::nullopt, archiveError(&error)};
  }
  zip_error_fini(&error);
  std::vector<ZipMember> members = listMembers(handle->archive);
  return {ZipArchive(std::move(handle), std::move(members)), {}};
}

ZipRead ZipArchive::read(const ZipMember& member, std::size_t limit) {
  const auto fail = [](std::string error) { return ZipRead{{}, std::move(error)}; };
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(handle_->archive, member.index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
      member.path != stat.name)
    return fail("not a member of this archive");
  if (member.encrypted) return fail("encrypted");
  if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && zip_compression_method_supported(stat.comp_method, 0) == 0)
    return fail("unsupported compression method " + std::to_string(stat.comp_method));
  // Refused before anything is allocated for it.
  if (member.size > limit) return fail("too large (over " + sizeText(limit) + ")");

  zip_file_t* file = zip_fopen_index(handle_->archive, member.index, 0);
  if (file == nullptr) return fail(memberError(zip_get_error(handle_->archive)));
  // One byte past the stated size tells a member that inflates further;
  // reading to the end is also what makes libzip check the CRC.
  const std::uint64_t most = member.size + 1;
  ZipRead result;
  while (result.bytes.size() < most) {
    const std::size_t at = result.bytes.size();
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, most - at));
    result.bytes.resize(at + wanted);
    const zip_int64_t got = zip_fread(file, result.bytes.data() + at, wanted);
    if (got < 0) {
      result.error = memberError(zip_file_get_error(file));
      break;
    }
    result.bytes.resize(at + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  zip_fclose(file);
  if (result.error.empty() && result.bytes.size() > member.size)
    result.error = "too large: inflates past its stated size of " + std::to_string(member.size) + " bytes";
  else if (result.error.empty() && result.bytes.size() < member.size)
    result.error =
        "cut off: " + std::to_string(result.bytes.size()) + " of its stated " + std::to_string(member.size) + " bytes";
  if (!result.error.empty()) result.bytes.clear();
  return result;
}

}  // namespace scorevue
