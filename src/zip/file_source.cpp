// The file range source: libzip's source commands for a read-only,
// seekable range of a file.
#include "zip/file_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "zip/libzip_loader.h"

namespace scorevue {
namespace {

// Lets libzip read a stretch of a file as though it were the whole archive. fileRangeSource puts
// the descriptor and the range in a FileRange on the heap, and libzip hands that state back to
// command with each operation. Positions count from the start of the range, and only readRange
// adds start to them. A failed command leaves its code in error, which libzip fetches with
// ZIP_SOURCE_ERROR.
struct FileRange {
  int fd = -1;
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;  // within the range
  zip_error_t error{};
};

zip_int64_t readRange(FileRange& range, void* into, zip_uint64_t length) {
  // The inner min keeps the subtraction from wrapping. With size 100, offset 90 and length 64, 10
  // bytes are asked for; at the end 0, which libzip takes as the end of the data.
  const std::uint64_t left = range.size - std::min(range.offset, range.size);
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>({length, left, SSIZE_MAX}));
  ssize_t got = 0;
  // A read interrupted by a signal is tried again, not reported as a fault.
  do got = ::pread(range.fd, into, wanted, static_cast<off_t>(range.start + range.offset));
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    libzip().zip_error_set(&range.error, ZIP_ER_READ, errno);
    return -1;
  }
  range.offset += static_cast<std::uint64_t>(got);
  return got;
}

zip_int64_t command(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto* range = static_cast<FileRange*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: range->offset = 0; return 0;
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_READ: return readRange(*range, data, length);
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) {
        libzip().zip_error_set(&range->error, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* stat = static_cast<zip_stat_t*>(data);
      libzip().zip_stat_init(stat);
      stat->size = range->size;
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return libzip().zip_error_to_data(&range->error, data, length);
    // Ends the state's life: range owns the descriptor, and neither may be used afterwards.
    case ZIP_SOURCE_FREE:
      ::close(range->fd);
      libzip().zip_error_fini(&range->error);
      delete range;
      return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t at =
          libzip().zip_source_seek_compute_offset(range->offset, range->size, data, length, &range->error);
      if (at < 0) return -1;
      range->offset = static_cast<std::uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(range->offset);
    case ZIP_SOURCE_SUPPORTS:
      // The argument list is variadic and -1 ends it; a command added to the switch must be named
      // here too.
      return libzip().zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                     ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                     ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default: libzip().zip_error_set(&range->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace

zip_source_t* fileRangeSource(int fd, std::uint64_t start, std::uint64_t size, zip_error_t* error) {
  auto* range = new FileRange{fd, start, size, 0, {}};
  libzip().zip_error_init(&range->error);
  zip_source_t* source = libzip().zip_source_function_create(command, range, error);
  // With no source made, libzip will not send ZIP_SOURCE_FREE, so it is run by hand to close fd
  // and delete range.
  if (source == nullptr) command(range, nullptr, 0, ZIP_SOURCE_FREE);
  return source;
}

}  // namespace scorevue
