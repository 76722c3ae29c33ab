// Putting members into a ZIP archive in memory: libzip opens the old bytes
// as a buffer source it may write, and writes the new archive into it.
#include "zip/zip_update.h"

#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "zip/libzip_loader.h"

namespace scorevue {
namespace {

// The pieces the new archive is read out in.
constexpr std::size_t kReadPiece = 64 * 1024;

std::string sourceError(const Libzip& zip, zip_source_t* source) {
  return zip.zip_error_strerror(zip.zip_source_error(source));
}

// Reads every byte of a source that libzip has written.
std::string readAll(const Libzip& zip, zip_source_t* source, std::vector<std::uint8_t>& out) {
  if (zip.zip_source_open(source) != 0) return sourceError(zip, source);
  std::vector<std::uint8_t> piece(kReadPiece);
  std::string error;
  while (true) {
    const zip_int64_t got = zip.zip_source_read(source, piece.data(), piece.size());
    if (got < 0) {
      error = sourceError(zip, source);
      break;
    }
    if (got == 0) break;
    out.insert(out.end(), piece.begin(), piece.begin() + got);
  }
  zip.zip_source_close(source);
  return error;
}

// Puts one member in; false with libzip's words in `error`.
bool put(const Libzip& zip, zip_t* archive, const ZipMemberIn& member, std::string& error) {
  zip_source_t* data = zip.zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
  if (data == nullptr) {
    error = zip.zip_strerror(archive);
    return false;
  }
  const zip_int64_t found = zip.zip_name_locate(archive, member.path.c_str(), ZIP_FL_NOCASE);
  zip_int64_t index = found;
  if (found >= 0) {
    if (zip.zip_file_replace(archive, static_cast<zip_uint64_t>(found), data, 0) != 0) index = -1;
  } else {
    index = zip.zip_file_add(archive, member.path.c_str(), data, ZIP_FL_ENC_UTF_8);
  }
  if (index < 0) {
    error = zip.zip_strerror(archive);
    zip.zip_source_free(data);  // not taken by the archive
    return false;
  }
  if (zip.zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
    error = zip.zip_strerror(archive);
    return false;
  }
  return true;
}

}  // namespace

std::string updateZip(std::span<const std::uint8_t> archive, const std::vector<ZipMemberIn>& members,
                      std::vector<std::uint8_t>& out) {
  out.clear();
  const Libzip* loaded = loadLibzip();
  if (loaded == nullptr) return libzipMissing();
  const Libzip& zip = *loaded;
  zip_error_t error;
  zip.zip_error_init(&error);
  // libzip is given its own copy of the old bytes, which it frees: writing
  // the new archive, it may reuse that memory in place. A new archive has
  // no old bytes, and libzip takes nothing to free for them.
  void* copy = nullptr;
  if (!archive.empty()) {
    copy = std::malloc(archive.size());
    if (copy == nullptr) return std::strerror(ENOMEM);
    std::memcpy(copy, archive.data(), archive.size());
  }
  zip_source_t* source = zip.zip_source_buffer_create(copy, archive.size(), copy != nullptr ? 1 : 0, &error);
  if (source == nullptr) {
    std::free(copy);
    std::string words = zip.zip_error_strerror(&error);
    zip.zip_error_fini(&error);
    return words;
  }
  // Kept past zip_close, which writes the new archive into it.
  zip.zip_source_keep(source);
  zip_t* opened = zip.zip_open_from_source(source, 0, &error);
  if (opened == nullptr) {
    std::string words = zip.zip_error_strerror(&error);
    zip.zip_error_fini(&error);
    zip.zip_source_free(source);
    return "not a ZIP archive that can be written: " + words;
  }
  zip.zip_error_fini(&error);
  std::string words;
  for (const ZipMemberIn& member : members) {
    if (put(zip, opened, member, words)) continue;
    zip.zip_discard(opened);
    zip.zip_source_free(source);
    return member.path + ": " + words;
  }
  if (zip.zip_close(opened) != 0) {
    words = zip.zip_strerror(opened);
    zip.zip_discard(opened);
    zip.zip_source_free(source);
    return words;
  }
  words = readAll(zip, source, out);
  zip.zip_source_free(source);
  if (!words.empty()) out.clear();
  return words;
}

}  // namespace scorevue
