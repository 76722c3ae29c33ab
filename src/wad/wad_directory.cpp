// Reading the WAD header and directory within the file's bounds.
#include "wad/wad_directory.h"

#include "ascii/ascii_case.h"

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_map>

namespace scorevue {
namespace {

// Reads a WAD's header and directory through the caller's read function into WadLump records,
// which the lookups then use without reading again. No value means the bytes are no WAD or the
// header could not be read; a directory that is cut short or unreadable comes back marked damaged.
// Where names repeat, the later lump wins.
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kNameSize = 8;

// Built from single bytes, so neither alignment nor the machine's byte order matters. The result
// is signed: four 0xFF bytes give -1, which callers must refuse before widening.
std::int32_t littleEndian32(const std::uint8_t* at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                                   static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24);
}

// Whether a stored name is `wanted` (upper case, NUL-padded), ignoring case.
// Bytes after a NUL in the stored name are padding and not compared.
bool sameName(const std::array<char, kNameSize>& stored, const std::array<char, kNameSize>& wanted) {
  // A name of all eight characters has no NUL, so the loop's end is also a match.
  for (std::size_t i = 0; i < kNameSize; ++i) {
    if (asciiUpper(stored[i]) != wanted[i]) return false;
    if (wanted[i] == '\0') return true;
  }
  return true;
}

}  // namespace

std::optional<WadKind> wadKindOf(std::span<const std::uint8_t> firstBytes) {
  // The three-iterator std::equal below does not check where firstBytes ends, so short input must
  // leave here.
  if (firstBytes.size() < kIwadMagic.size()) return std::nullopt;
  if (std::equal(kIwadMagic.begin(), kIwadMagic.end(), firstBytes.begin())) return WadKind::Iwad;
  if (std::equal(kPwadMagic.begin(), kPwadMagic.end(), firstBytes.begin())) return WadKind::Pwad;
  return std::nullopt;
}

bool startsAsWad(std::span<const std::uint8_t> firstBytes) { return wadKindOf(firstBytes).has_value(); }

bool readLumpStart(const ReadArchiveAt& read, const LumpRange& range, std::span<std::uint8_t> into) {
  return range.size >= into.size() && read(range.start, into);
}

std::optional<WadDirectory> readWadDirectory(std::uint64_t archiveSize, const ReadArchiveAt& read) {
  WadDirectory directory;
  directory.fileSize = archiveSize;
  std::uint8_t header[kHeaderSize];
  if (!read(0, header)) return std::nullopt;
  if (!startsAsWad(header)) return std::nullopt;
  const std::int32_t count = littleEndian32(header + 4);
  const std::int32_t start = littleEndian32(header + 8);
  if (count < 0 || start < 0) {
    directory.damaged = true;
    return directory;
  }
  // Only the entries that lie wholly inside the file are read, whatever the count says.
  const auto dirStart = static_cast<std::uint64_t>(start);
  // A start past the file's end gives no room, where the subtraction would wrap. With 100 bytes, a
  // start of 40 and a count of 5, 60 / 16 leaves 3 entries, and the directory is marked damaged.
  const std::uint64_t room = dirStart <= directory.fileSize ? (directory.fileSize - dirStart) / kEntrySize : 0;
  const auto entries = static_cast<std::size_t>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(count)));
  directory.damaged = entries < static_cast<std::size_t>(count);
  // The entries are read straight into their records; numbers are
  // little-endian, turned around only on a big-endian machine.
  directory.lumps.resize(entries);
  // This relies on WadLump having exactly the 16-byte layout of a stored entry. A failed read may
  // have filled some records, so all are dropped.
  if (entries > 0 && !read(dirStart, {reinterpret_cast<std::uint8_t*>(directory.lumps.data()), entries * kEntrySize})) {
    directory.lumps.clear();
    directory.damaged = true;
    return directory;
  }
  if constexpr (std::endian::native == std::endian::big) {
    for (WadLump& lump : directory.lumps) {
      lump.offset = littleEndian32(reinterpret_cast<const std::uint8_t*>(&lump.offset));
      lump.size = littleEndian32(reinterpret_cast<const std::uint8_t*>(&lump.size));
    }
  }
  return directory;
}

// The pointer points into directory.lumps and lasts only as long as that vector is unchanged. The
// search runs backwards, so the last lump of a name is found first.
const WadLump* findLump(const WadDirectory& directory, std::string_view name) {
  if (name.size() > kNameSize) return nullptr;
  std::array<char, kNameSize> wanted{};
  std::transform(name.begin(), name.end(), wanted.begin(), asciiUpper);
  for (auto lump = directory.lumps.rbegin(); lump != directory.lumps.rend(); ++lump) {
    if (sameName(lump->stored, wanted)) return &*lump;
  }
  return nullptr;
}

std::optional<LumpRange> lumpRange(const WadDirectory& directory, const WadLump& lump) {
  if (lump.offset < 0 || lump.size < 0) return std::nullopt;
  const auto start = static_cast<std::uint64_t>(lump.offset);
  const auto size = static_cast<std::uint64_t>(lump.size);
  // An empty lump is valid wherever its offset points, even past the file's end; its start is only
  // clamped.
  if (size == 0) return LumpRange{std::min(start, directory.fileSize), 0};
  if (start >= directory.fileSize) return std::nullopt;
  // A lump running over the end is shortened: in a 100-byte file, start 90 and size 20 give 10
  // bytes.
  return LumpRange{start, std::min(size, directory.fileSize - start)};
}

std::vector<const WadLump*> effectiveLumps(const WadDirectory& directory) {
  std::unordered_map<std::string, std::size_t> last;
  // Later indexes overwrite earlier ones, so the second pass keeps each name once, at its last
  // place: A, B, A becomes B, A.
  for (std::size_t i = 0; i < directory.lumps.size(); ++i) last[asciiUpperCased(directory.lumps[i].name())] = i;
  std::vector<const WadLump*> lumps;
  for (std::size_t i = 0; i < directory.lumps.size(); ++i)
    if (last[asciiUpperCased(directory.lumps[i].name())] == i) lumps.push_back(&directory.lumps[i]);
  return lumps;
}

}  // namespace scorevue
