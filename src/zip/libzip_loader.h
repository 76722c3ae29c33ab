// libzip, loaded when the first ZIP archive is opened and not before: the
// tools start as fast as without it (it brings libcrypto and more, which
// would triple a short listing's time), and run without it, reading no PK3.
#pragma once

#include <zip.h>

#include <string>

namespace scorevue {

// The shared library the package depends on.
inline constexpr const char* kLibzipFile = "libzip.so.4";

// Every libzip function the reader and the updater call.
// clang-format off
#define SCOREVUE_LIBZIP_FUNCTIONS(X) \
  X(zip_close) \
  X(zip_compression_method_supported) \
  X(zip_discard) \
  X(zip_error_code_zip) \
  X(zip_error_fini) \
  X(zip_error_init) \
  X(zip_error_set) \
  X(zip_error_strerror) \
  X(zip_error_to_data) \
  X(zip_fclose) \
  X(zip_file_add) \
  X(zip_file_get_error) \
  X(zip_file_replace) \
  X(zip_fopen_index) \
  X(zip_fread) \
  X(zip_get_error) \
  X(zip_get_num_entries) \
  X(zip_name_locate) \
  X(zip_open_from_source) \
  X(zip_set_file_compression) \
  X(zip_source_buffer) \
  X(zip_source_buffer_create) \
  X(zip_source_close) \
  X(zip_source_error) \
  X(zip_source_free) \
  X(zip_source_function_create) \
  X(zip_source_keep) \
  X(zip_source_make_command_bitmap) \
  X(zip_source_open) \
  X(zip_source_read) \
  X(zip_source_seek_compute_offset) \
  X(zip_stat_index) \
  X(zip_stat_init) \
  X(zip_strerror)
// clang-format on

struct Libzip {
#define SCOREVUE_LIBZIP_POINTER(name) decltype(&::name) name = nullptr;
  SCOREVUE_LIBZIP_FUNCTIONS(SCOREVUE_LIBZIP_POINTER)
#undef SCOREVUE_LIBZIP_POINTER
};

// The functions, loaded once (from any thread); null when the library or
// one of its functions is missing.
const Libzip* loadLibzip();
// After a load that succeeded.
inline const Libzip& libzip() { return *loadLibzip(); }

// Why no archive can be read when loadLibzip() gives null.
std::string libzipMissing();

}  // namespace scorevue
