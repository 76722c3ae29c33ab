// Laying out and writing a PWAD archive with lumps put in.
#include "wad/wad_update.h"

#include "ascii/ascii_case.h"

#include <algorithm>
#include <limits>

namespace scorevue {
namespace {

// Builds an archive in two steps joined by the list of pieces. planWadUpdate turns each old entry
// into a piece and appends the lumps left over; writeWadUpdate sums the planned sizes first, so it
// can write header, bytes and directory front to back without seeking. The offsets hold only when
// newBytes gives exactly the size planned, and a plan whose error is set must not be written.
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kNameSize = 8;
constexpr std::size_t kCopyBlock = 1 << 16;
// Offsets and sizes are signed 32-bit.
constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// Lowest byte first: 162 becomes A2 00 00 00. Bits above 32 are dropped, so the limits checked in
// planWadUpdate must hold.
void put32(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::string wadLumpName(std::string_view name) { return asciiUpperCased(name.substr(0, kNameSize)); }

WadUpdate planWadUpdate(const WadDirectory* old, const std::vector<WadLumpIn>& lumps) {
  WadUpdate update;
  std::vector<bool> placed(lumps.size(), false);
  if (old != nullptr) {
    // The entry a game reads for each name is the one replaced.
    const std::vector<const WadLump*> effective = effectiveLumps(*old);
    for (const WadLump& lump : old->lumps) {
      // Stays an empty piece when lumpRange gives none: the entry keeps its name and place but has
      // no bytes.
      WadPiece piece{std::string(lump.name()), true, 0, 0, 0};
      // Compares addresses, not names, so of several entries with one name only the last is
      // replaced; lump must stay a reference into old->lumps for this.
      const bool read = std::find(effective.begin(), effective.end(), &lump) != effective.end();
      const auto in = std::find_if(lumps.begin(), lumps.end(),
                                   [&](const WadLumpIn& l) { return l.name == wadLumpName(lump.name()); });
      if (read && in != lumps.end()) {
        const auto index = static_cast<std::size_t>(in - lumps.begin());
        piece = {in->name, false, 0, in->size, index};
        placed[index] = true;
      } else if (const std::optional<LumpRange> range = lumpRange(*old, lump)) {
        piece.start = range->start;
        piece.size = range->size;
      }
      update.pieces.push_back(std::move(piece));
    }
  }
  for (std::size_t i = 0; i < lumps.size(); ++i)
    if (!placed[i]) update.pieces.push_back({lumps[i].name, false, 0, lumps[i].size, i});
  std::uint64_t end = kHeaderSize;
  for (const WadPiece& piece : update.pieces) end += piece.size;
  // end is where the directory will begin, the largest offset stored; the count may reach
  // 2147483647 / 16 = 134217727 entries.
  if (end > kLargest || update.pieces.size() > kLargest / kEntrySize)
    update.error = "the archive would pass the 2 GiB that its 32-bit offsets can reach";
  return update;
}

bool writeWadUpdate(const WadUpdate& update, const ReadArchiveAt& readOld,
                    const std::function<std::span<const std::uint8_t>(std::size_t)>& newBytes,
                    const std::function<void(std::span<const std::uint8_t>)>& write) {
  std::uint64_t directoryStart = kHeaderSize;
  for (const WadPiece& piece : update.pieces) directoryStart += piece.size;
  std::vector<std::uint8_t> header(kPwadMagic.begin(), kPwadMagic.end());
  put32(header, update.pieces.size());
  put32(header, directoryStart);
  write(header);
  std::vector<std::uint8_t> block(kCopyBlock);
  for (const WadPiece& piece : update.pieces) {
    if (!piece.fromOld) {
      write(newBytes(piece.newLump));
      continue;
    }
    // A piece of 150000 bytes goes in blocks of 65536, 65536 and 18928.
    for (std::uint64_t done = 0; done < piece.size;) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), piece.size - done));
      if (!readOld(piece.start + done, {block.data(), count})) return false;
      write({block.data(), count});
      done += count;
    }
  }
  std::vector<std::uint8_t> directory;
  // Repeats the order of the pass above, so each offset is where that piece's bytes began: pieces
  // of 100 and 50 bytes start at 12 and 112, and the directory at 162.
  std::uint64_t offset = kHeaderSize;
  for (const WadPiece& piece : update.pieces) {
    put32(directory, offset);
    put32(directory, piece.size);
    for (std::size_t i = 0; i < kNameSize; ++i)
      directory.push_back(i < piece.name.size() ? static_cast<std::uint8_t>(piece.name[i]) : 0);
    offset += piece.size;
  }
  write(directory);
  return true;
}

}  // namespace scorevue
