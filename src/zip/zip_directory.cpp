// Reading a ZIP archive's end record and central directory, and finding a
// member's data behind its local header.
#include "zip/zip_directory.h"

#include <algorithm>
#include <array>

#include "zip/zip_layout.h"
#include "zip/zip_reading.h"

namespace scorevue {

using namespace zip_layout;

namespace {

// Finds the end record from the archive's tail, walks the central directory it points to, and
// later locates one entry's data through its local header. readZipDirectory checks bounds before
// reading each record and returns either the entries or an error. Local headers are looked at only
// in zipEntryData, so a member with damaged data can still be listed. Records and data are
// returned as views into the archive, whose bytes must outlive them.
constexpr std::string_view kDamaged = "damaged ZIP archive: ";

// The end record's offset: the last signature whose comment reaches the
// archive's end exactly; else the last signature at all (a comment length
// some writers get wrong). None found is the archive's size.
std::size_t findEndRecord(std::span<const std::uint8_t> archive) {
  if (archive.size() < kEndSize) return archive.size();
  // The furthest back a record can start, given the longest comment: 4443 in an archive of 70000
  // bytes, and 0 in one of 100.
  const std::size_t lowest = archive.size() - kEndSize - std::min(kMostComment, archive.size() - kEndSize);
  std::size_t loose = archive.size();
  // The decrement sits in the condition so that the unsigned offset can reach 0 without wrapping:
  // for 100 bytes the body sees 78 down to 0.
  for (std::size_t at = archive.size() - kEndSize + 1; at-- > lowest;) {
    if (read32(archive.data() + at) != kEndSignature) continue;
    if (at + kEndSize + read16(archive.data() + at + kEndCommentLength) == archive.size()) return at;
    // Only the first loose match is kept, which is the one nearest the end.
    if (loose == archive.size()) loose = at;
  }
  return loose;
}

std::array<std::uint32_t, 256> crcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Works out one byte's eight shifts in advance, lowest bit first: 128 shifts down to 1 in
    // seven steps, and the eighth gives 0xedb88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

}  // namespace

ZipDirectory readZipDirectory(std::span<const std::uint8_t> archive) {
  ZipDirectory directory;
  const std::size_t end = findEndRecord(archive);
  if (end == archive.size()) {
    directory.error = kNoCentralDirectory;
    return directory;
  }
  const std::uint8_t* record = archive.data() + end;
  const std::uint16_t entries = read16(record + kEndEntries);
  const std::uint32_t directorySize = read32(record + kEndDirectorySize);
  const std::uint32_t directoryOffset = read32(record + kEndDirectoryOffset);
  // The size test comes first, as the locator would otherwise be read from before the archive's
  // start.
  const bool locator = end >= kZip64LocatorSize && read32(record - kZip64LocatorSize) == kZip64LocatorSignature;
  if (locator || entries == kZip64Count || directorySize == kZip64Value || directoryOffset == kZip64Value) {
    directory.error = "ZIP64 archives are not read by this build";
    return directory;
  }
  if (read16(record + kEndDisk) != 0 || read16(record + kEndDirectoryDisk) != 0 ||
      read16(record + kEndDiskEntries) != entries) {
    directory.error = "split ZIP archives are not read";
    return directory;
  }
  // Added in 64 bits, since a 32-bit sum could wrap and pass: 0xfffffff0 + 0x20 would become 0x10.
  if (std::uint64_t{directoryOffset} + directorySize > end) {
    directory.error = std::string(kDamaged) + "the central directory lies outside the archive";
    return directory;
  }
  std::size_t at = directoryOffset;
  const std::size_t directoryEnd = at + directorySize;
  directory.entries.reserve(entries);
  for (std::uint16_t i = 0; i < entries; ++i) {
    // `at` never passes directoryEnd, so the subtraction cannot wrap. The fixed part must fit
    // before the signature and lengths are read from it.
    if (directoryEnd - at < kCentralSize || read32(archive.data() + at) != kCentralSignature) {
      // Entries read so far are dropped, so an error never comes with a partial list.
      directory.entries.clear();
      directory.error = std::string(kDamaged) + "the central directory is cut off or damaged";
      return directory;
    }
    const std::uint8_t* header = archive.data() + at;
    const std::size_t length = kCentralSize + read16(header + kCentralNameLength) +
                               read16(header + kCentralExtraLength) + read16(header + kCentralCommentLength);
    // A second check, now with the variable parts: a name of 5 bytes and nothing else makes 51.
    if (directoryEnd - at < length) {
      directory.entries.clear();
      directory.error = std::string(kDamaged) + "the central directory is cut off or damaged";
      return directory;
    }
    ZipEntry entry;
    entry.path.assign(reinterpret_cast<const char*>(header + kCentralSize), read16(header + kCentralNameLength));
    entry.flags = read16(header + kCentralFlags);
    entry.method = read16(header + kCentralMethod);
    entry.crc = read32(header + kCentralCrc);
    const std::uint32_t compressed = read32(header + kCentralCompressed);
    const std::uint32_t size = read32(header + kCentralSize32);
    const std::uint32_t offset = read32(header + kCentralLocalOffset);
    entry.zip64 = compressed == kZip64Value || size == kZip64Value || offset == kZip64Value;
    entry.compressedSize = compressed;
    // The 32-bit field may be just a marker here, so 0 is given instead. The entry stays in the
    // list, and zipEntryData refuses it.
    entry.size = entry.zip64 ? 0 : size;
    entry.localOffset = offset;
    entry.record = archive.subspan(at, length);
    directory.entries.push_back(std::move(entry));
    at += length;
  }
  return directory;
}

ZipData zipEntryData(std::span<const std::uint8_t> archive, const ZipEntry& entry) {
  if (entry.zip64) return {{}, "a ZIP64 member: not read by this build"};
  // The first test keeps the subtraction in the second from wrapping.
  if (entry.localOffset > archive.size() || archive.size() - entry.localOffset < kLocalSize)
    return {{}, "damaged: its data lies outside the archive"};
  const std::uint8_t* header = archive.data() + entry.localOffset;
  if (read32(header) != kLocalSignature) return {{}, "damaged: its headers disagree"};
  // The local header's own name and extra lengths are used, as they may differ from the central
  // record's. An offset of 0, a name of 5 and no extra field put the data at 35.
  const std::uint64_t start =
      entry.localOffset + kLocalSize + read16(header + kLocalNameLength) + read16(header + kLocalExtraLength);
  // The compressed size is the central record's, because a local header may hold 0 there when a
  // data descriptor follows the data.
  if (start > archive.size() || archive.size() - start < entry.compressedSize)
    return {{}, "cut off: the archive ends inside its data"};
  return {archive.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(entry.compressedSize)), {}};
}

std::uint32_t zipCrc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  static const std::array<std::uint32_t, 256> table = crcTable();
  // Undoes the inversion of the last return, so a CRC can be carried on piece by piece; with no
  // bytes, `crc` comes back unchanged.
  crc = ~crc;
  for (const std::uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xff] ^ (crc >> 8);
  return ~crc;
}

}  // namespace scorevue
