// A ZIP archive's directory read from its bytes by this project's own
// reader (the WebAssembly module has no libzip): the end record, the
// central directory's entries, and where each entry's data lies. Nothing
// is decompressed here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scorevue {

// One entry of the central directory, folders included.
struct ZipEntry {
  std::string path;  // the name's bytes as stored
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;  // of its local header, from the archive's start
  bool zip64 = false;             // a size or offset is in a ZIP64 field, which is not read
  // The central directory's record, as the archive has it (for a rewrite).
  std::span<const std::uint8_t> record;
};

// The entries, or why there are none (`error` not empty).
struct ZipDirectory {
  std::vector<ZipEntry> entries;
  std::string error;
};

// Reads the end record and the central directory of `archive`. An archive
// of ZIP64 form (more than 65 535 entries, or a directory past 4 GiB) is
// refused with the reason.
ZipDirectory readZipDirectory(std::span<const std::uint8_t> archive);

// The entry's data as stored (compressed or not), after its local header;
// else empty with `error` saying why.
struct ZipData {
  std::span<const std::uint8_t> bytes;
  std::string error;
};
ZipData zipEntryData(std::span<const std::uint8_t> archive, const ZipEntry& entry);

// The CRC-32 that ZIP members carry (polynomial 0xEDB88320), continued
// from `crc` (0 to begin).
std::uint32_t zipCrc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace scorevue
