// A libzip source over a range of an open file, read by offset (pread), so
// that no descriptor's position moves. For the archive reader alone.
#pragma once

#include <zip.h>

#include <cstdint>

namespace scorevue {

// The source reads `size` bytes from `start` of `fd`, and closes `fd` when
// libzip frees it (or now, when it cannot be made). Null on failure, with
// `error` set.
zip_source_t* fileRangeSource(int fd, std::uint64_t start, std::uint64_t size, zip_error_t* error);

}  // namespace scorevue
