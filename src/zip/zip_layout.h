// The ZIP format's records as this project reads and writes them: the
// end-of-central-directory record, the central directory's file headers
// and the local file headers, their signatures, sizes and field offsets.
// Every number is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scorevue::zip_layout {

inline constexpr std::uint32_t kLocalSignature = 0x04034b50;         // "PK\3\4"
inline constexpr std::uint32_t kCentralSignature = 0x02014b50;       // "PK\1\2"
inline constexpr std::uint32_t kEndSignature = 0x06054b50;           // "PK\5\6"
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;  // "PK\6\7"

// The end record: 22 bytes and a comment of up to 65 535.
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kMostComment = 0xffff;
inline constexpr std::size_t kEndDisk = 4, kEndDirectoryDisk = 6, kEndDiskEntries = 8, kEndEntries = 10,
                             kEndDirectorySize = 12, kEndDirectoryOffset = 16, kEndCommentLength = 20;
// The ZIP64 locator stands just before the end record.
inline constexpr std::size_t kZip64LocatorSize = 20;

// A central directory file header: 46 bytes, then the name, the extra
// field and the comment.
inline constexpr std::size_t kCentralSize = 46;
inline constexpr std::size_t kCentralMadeBy = 4, kCentralNeeded = 6, kCentralFlags = 8, kCentralMethod = 10,
                             kCentralTime = 12, kCentralDate = 14, kCentralCrc = 16, kCentralCompressed = 20,
                             kCentralSize32 = 24, kCentralNameLength = 28, kCentralExtraLength = 30,
                             kCentralCommentLength = 32, kCentralDiskStart = 34, kCentralInternal = 36,
                             kCentralExternal = 38, kCentralLocalOffset = 42;

// A local file header: 30 bytes, then the name and the extra field, then
// the member's data.
inline constexpr std::size_t kLocalSize = 30;
inline constexpr std::size_t kLocalNeeded = 4, kLocalFlags = 6, kLocalMethod = 8, kLocalTime = 10, kLocalDate = 12,
                             kLocalCrc = 14, kLocalCompressed = 18, kLocalSize32 = 22, kLocalNameLength = 26,
                             kLocalExtraLength = 28;

// General purpose flags: encrypted; sizes and CRC in a data descriptor
// after the data; the name in UTF-8.
inline constexpr std::uint16_t kFlagEncrypted = 1, kFlagDataDescriptor = 8, kFlagUtf8 = 0x800;
// Compression methods.
inline constexpr std::uint16_t kStored = 0, kDeflated = 8;
// A 16- or 32-bit field with every bit set: the value is in a ZIP64 record.
inline constexpr std::uint16_t kZip64Count = 0xffff;
inline constexpr std::uint32_t kZip64Value = 0xffffffff;
// "Version needed to extract" of a stored member: 1.0, and 2.0 in the
// header of the archive as a whole.
inline constexpr std::uint16_t kVersionStored = 10, kVersionMadeBy = 20;

inline std::uint16_t read16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
inline std::uint32_t read32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
inline void write16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void write32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace scorevue::zip_layout
