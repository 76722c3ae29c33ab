// The directory of a WAD archive, read safely from untrusted files: the
// 12-byte header (IWAD or PWAD, the lump count, the directory offset), then
// 16-byte entries (offset, size, 8-byte name). Numbers are little-endian
// and signed 32-bit. Nothing here knows what the lumps hold.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace scorevue {

// One directory entry, laid out as it is stored (and read in place).
struct WadLump {
  std::int32_t offset = 0;
  std::int32_t size = 0;
  std::array<char, 8> stored{};  // NUL-padded unless 8 characters long

  // The name as stored, without the NUL padding.
  std::string_view name() const {
    std::size_t length = 0;
    while (length < stored.size() && stored[length] != '\0') ++length;
    return {stored.data(), length};
  }
};
static_assert(sizeof(WadLump) == 16);

struct WadDirectory {
  std::uint64_t fileSize = 0;
  // The entries that lie wholly inside the file, in directory order.
  std::vector<WadLump> lumps;
  // The header's count or offset is negative, or the directory runs past
  // the end of the file: some entries could not be read.
  bool damaged = false;
};

// The byte range of a lump, as far as the file holds it.
struct LumpRange {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
};

// Reads exactly `into.size()` bytes at `offset` of the archive; false when
// it holds fewer. The archive may be a file or bytes in memory.
using ReadArchiveAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;

// The two kinds of WAD archive and the four bytes each begins with: a game's
// own data (an IWAD) and an add-on (a PWAD).
enum class WadKind { Iwad, Pwad };
inline constexpr std::array<std::uint8_t, 4> kIwadMagic = {'I', 'W', 'A', 'D'};
inline constexpr std::array<std::uint8_t, 4> kPwadMagic = {'P', 'W', 'A', 'D'};

// The kind of WAD archive the bytes begin as; none when they begin with
// neither magic (or are fewer than four).
std::optional<WadKind> wadKindOf(std::span<const std::uint8_t> firstBytes);
// Whether the bytes begin with IWAD or PWAD.
bool startsAsWad(std::span<const std::uint8_t> firstBytes);

// Reads the directory of the archive of `archiveSize` bytes. None when it
// does not begin with a WAD header.
std::optional<WadDirectory> readWadDirectory(std::uint64_t archiveSize, const ReadArchiveAt& read);

// The last entry named `name`, ignoring case, as a game loading the
// archive takes it; none when there is no such entry.
const WadLump* findLump(const WadDirectory& directory, std::string_view name);

// Where the lump's bytes are: a lump whose size runs past the end of the
// file ends there. None when its start lies outside the file, or its size
// is negative. A lump of size 0 (a marker) is an empty range.
std::optional<LumpRange> lumpRange(const WadDirectory& directory, const WadLump& lump);

// Reads the first `into.size()` bytes of the lump at `range`; false when the
// lump or the file holds fewer.
bool readLumpStart(const ReadArchiveAt& read, const LumpRange& range, std::span<std::uint8_t> into);

// The entries a game sees: for each name, its last entry, in directory order.
std::vector<const WadLump*> effectiveLumps(const WadDirectory& directory);

}  // namespace scorevue
