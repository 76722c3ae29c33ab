// A small ZIP writer for tests: each member's local header and data, the
// central directory, then the end record, written by hand; members stored
// or deflated, with knobs to damage an archive the ways found in the wild.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scorevue::testing {

struct ZipEntry {
  std::string path;  // a directory's ends in '/'
  std::vector<std::uint8_t> bytes{};
  bool deflate = false;
  // Damage: the CRC is off by one; general purpose bit 0 (encrypted) is set;
  // the uncompressed size, the compressed size, the method or the central
  // directory's offset of the local header is this instead of the true one.
  bool wrongCrc = false;
  bool encrypted = false;
  std::optional<std::uint32_t> statedSize{};
  std::optional<std::uint32_t> statedCompressedSize{};
  std::optional<std::uint16_t> method{};
  std::optional<std::uint32_t> localOffset{};
};

struct ZipLayout {
  std::string_view comment{};
  // The file ends halfway through the central directory (no end record).
  bool cutCentralDirectory = false;
};

namespace zip_writer {

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kVersion = 20;

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
inline void putText(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Raw deflate (no zlib header), as ZIP members hold it.
inline std::vector<std::uint8_t> deflateRaw(const std::vector<std::uint8_t>& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

struct Fields {
  std::uint16_t flags, method;
  std::uint32_t crc, compressedSize, size;
};

inline void putFields(std::vector<std::uint8_t>& out, const Fields& f, const std::string& path) {
  put16(out, f.flags);
  put16(out, f.method);
  put16(out, 0);       // time
  put16(out, 0x5A21);  // date: 2025-01-01
  put32(out, f.crc);
  put32(out, f.compressedSize);
  put32(out, f.size);
  put16(out, static_cast<std::uint32_t>(path.size()));
  put16(out, 0);  // extra field length
}

}  // namespace zip_writer

inline std::vector<std::uint8_t> makeZip(const std::vector<ZipEntry>& entries, const ZipLayout& layout = {}) {
  using namespace zip_writer;
  std::vector<std::uint8_t> zip;
  std::vector<std::uint8_t> directory;
  for (const ZipEntry& entry : entries) {
    const std::vector<std::uint8_t> data = entry.deflate ? deflateRaw(entry.bytes) : entry.bytes;
    const auto crc = static_cast<std::uint32_t>(crc32(0, entry.bytes.data(), static_cast<uInt>(entry.bytes.size())));
    const Fields fields{static_cast<std::uint16_t>(entry.encrypted ? 1 : 0),
                        entry.method.value_or(entry.deflate ? kDeflated : kStored), entry.wrongCrc ? crc + 1 : crc,
                        entry.statedCompressedSize.value_or(static_cast<std::uint32_t>(data.size())),
                        entry.statedSize.value_or(static_cast<std::uint32_t>(entry.bytes.size()))};
    const auto offset = static_cast<std::uint32_t>(zip.size());
    put32(zip, 0x04034B50);
    put16(zip, kVersion);
    putFields(zip, fields, entry.path);
    putText(zip, entry.path);
    zip.insert(zip.end(), data.begin(), data.end());

    put32(directory, 0x02014B50);
    put16(directory, kVersion);  // made by
    put16(directory, kVersion);  // needed
    putFields(directory, fields, entry.path);
    put16(directory, 0);                                     // comment length
    put16(directory, 0);                                     // disk
    put16(directory, 0);                                     // internal attributes
    put32(directory, entry.path.ends_with('/') ? 0x10 : 0);  // external attributes: MS-DOS directory bit
    put32(directory, entry.localOffset.value_or(offset));
    putText(directory, entry.path);
  }
  const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
  if (layout.cutCentralDirectory) {
    zip.insert(zip.end(), directory.begin(), directory.begin() + static_cast<std::ptrdiff_t>(directory.size() / 2));
    return zip;
  }
  zip.insert(zip.end(), directory.begin(), directory.end());
  put32(zip, 0x06054B50);
  put16(zip, 0);  // this disk
  put16(zip, 0);  // the directory's disk
  put16(zip, static_cast<std::uint32_t>(entries.size()));
  put16(zip, static_cast<std::uint32_t>(entries.size()));
  put32(zip, static_cast<std::uint32_t>(directory.size()));
  put32(zip, directoryOffset);
  put16(zip, static_cast<std::uint32_t>(layout.comment.size()));
  putText(zip, layout.comment);
  return zip;
}

}  // namespace scorevue::testing
