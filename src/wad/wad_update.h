// A PWAD archive written anew with some lumps put in: a lump of the same
// name (its last entry, the one a game reads) is replaced in place in the
// directory's order, new ones are added at the end, and every other lump
// is kept byte for byte. The lumps' bytes follow the header in directory
// order, and the directory ends the archive, as most tools write it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wad/wad_directory.h"

namespace scorevue {

// A lump name as an archive stores it: upper-cased and cut to 8 characters.
std::string wadLumpName(std::string_view name);

// One lump to put in.
struct WadLumpIn {
  std::string name;  // as wadLumpName gives it
  std::uint64_t size = 0;
};

// Where each lump of the new archive comes from, in directory order.
struct WadPiece {
  std::string name;
  bool fromOld = false;     // the old archive's bytes, else the new lump's
  std::uint64_t start = 0;  // in the old archive
  std::uint64_t size = 0;
  std::size_t newLump = 0;  // which of the lumps put in
};

struct WadUpdate {
  std::vector<WadPiece> pieces;
  std::string error;  // the archive cannot be written (too large for 32-bit offsets)
};

// The new archive's layout; `old` is none for a new archive. A lump of
// the old archive whose bytes lie partly outside its file keeps what lies inside.
WadUpdate planWadUpdate(const WadDirectory* old, const std::vector<WadLumpIn>& lumps);

// Writes the archive: "PWAD", the lumps' bytes, the directory. `readOld`
// reads the old archive's bytes, `newBytes` gives the i-th new lump's;
// `write` takes the bytes in order. False where a read of the old archive
// failed (the output is then incomplete and must not be kept).
bool writeWadUpdate(const WadUpdate& update, const ReadArchiveAt& readOld,
                    const std::function<std::span<const std::uint8_t>(std::size_t)>& newBytes,
                    const std::function<void(std::span<const std::uint8_t>)>& write);

}  // namespace scorevue
