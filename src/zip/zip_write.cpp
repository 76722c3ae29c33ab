// A new ZIP archive in memory: libzip writes it into a buffer source of its
// own, begun empty, which is then read out.
#include "zip/zip_write.h"

#include <zip.h>

#include "zip/libzip_loader.h"

namespace scorevue {
namespace {

// The pieces the archive is read out in.
constexpr std::size_t kReadPiece = 64 * 1024;

std::string sourceError(const Libzip& zip, zip_source_t* source) {
  return zip.zip_error_strerror(zip.zip_source_error(source));
}

// Adds one member, deflated; libzip's words when it cannot.
std::string add(const Libzip& zip, zip_t* archive, const NewZipMember& member) {
  zip_source_t* data = zip.zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
  if (data == nullptr) return zip.zip_strerror(archive);
  const zip_int64_t index = zip.zip_file_add(archive, member.path.c_str(), data, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip.zip_source_free(data);  // not taken by the archive
    return zip.zip_strerror(archive);
  }
  if (zip.zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
    return zip.zip_strerror(archive);
  return {};
}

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

}  // namespace

std::string writeNewZip(const std::vector<NewZipMember>& members, std::vector<std::uint8_t>& out) {
  out.clear();
  const Libzip* loaded = loadLibzip();
  if (loaded == nullptr) return libzipMissing();
  const Libzip& zip = *loaded;
  zip_error_t error;
  zip.zip_error_init(&error);
  zip_source_t* source = zip.zip_source_buffer_create(nullptr, 0, 0, &error);
  if (source == nullptr) {
    std::string words = zip.zip_error_strerror(&error);
    zip.zip_error_fini(&error);
    return words;
  }
  // Kept past zip_close, which writes the archive into it.
  zip.zip_source_keep(source);
  zip_t* archive = zip.zip_open_from_source(source, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    std::string words = zip.zip_error_strerror(&error);
    zip.zip_error_fini(&error);
    zip.zip_source_free(source);
    return words;
  }
  zip.zip_error_fini(&error);
  for (const NewZipMember& member : members) {
    const std::string words = add(zip, archive, member);
    if (words.empty()) continue;
    zip.zip_discard(archive);
    zip.zip_source_free(source);
    return member.path + ": " + words;
  }
  if (zip.zip_close(archive) != 0) {
    std::string words = zip.zip_strerror(archive);
    zip.zip_discard(archive);
    zip.zip_source_free(source);
    return words;
  }
  std::string words = readAll(zip, source, out);
  zip.zip_source_free(source);
  if (!words.empty()) out.clear();
  return words;
}

}  // namespace scorevue
