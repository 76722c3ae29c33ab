// scoreconv's WAD output: which -o names a WAD archive (and a lump in it),
// what is already at that path, and writing the archive once with the
// converted scores put in as lumps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wad/wad_update.h"

namespace scorevue {

struct WadTarget {
  std::string path;
  std::string lump;  // from -o ARCHIVE:LUMP, as wadLumpName gives it (a PK3's: as given); empty: each input's own
  bool zip = false;  // an existing PK3, not a WAD archive
};

// An -o with this extension (any case) is a WAD archive the scores go
// into as lumps.
inline constexpr std::string_view kWadExtension = ".wad";

// The archive an output names: ARCHIVE:LUMP, a path ending in .wad (any
// case), or a file that exists and is a WAD or ZIP (PK3) archive. None for
// anything else.
std::optional<WadTarget> wadTarget(const std::string& output);

// What is at an archive's path now.
enum class WadState { Missing, Pwad, Iwad, Damaged, Other };
WadState wadState(const std::string& path);

// Writes the archive with the lumps put in (`bytes[i]` is lump i's): the
// old PWAD's other lumps kept, unless `replaceOther` (the file is not a
// PWAD, and is replaced). The system's message where that fails, with the
// old file left as it was.
std::string writeWadArchive(const std::string& path, bool replaceOther, const std::vector<WadLumpIn>& lumps,
                            const std::vector<std::vector<std::uint8_t>>& bytes);

}  // namespace scorevue
