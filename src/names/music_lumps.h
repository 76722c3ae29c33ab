// The games' names for music lumps: Doom's D_ExMy and Heretic's MUS_ExMy
// name the music of episode x, map y; Doom II's names (D_RUNNIN) name the
// tune, not its map.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scorevue {

// The map a music lump's name says it plays on, "E1M1" for D_E1M1 or
// MUS_E1M1 (any case); none for every other name.
std::optional<std::string> mapOfMusicLump(std::string_view lump);

}  // namespace scorevue
