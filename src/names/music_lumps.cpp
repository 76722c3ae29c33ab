// Map names read from music lump names.
#include "names/music_lumps.h"

#include <array>

#include "ascii/ascii_case.h"

namespace scorevue {
namespace {

// The prefixes before the map: Doom's, then Heretic's.
constexpr std::array<std::string_view, 2> kMapMusicPrefixes = {"D_", "MUS_"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> mapOfMusicLump(std::string_view lump) {
  for (const std::string_view prefix : kMapMusicPrefixes) {
    if (lump.size() != prefix.size() + 4 || !equalIgnoringAsciiCase(lump.substr(0, prefix.size()), prefix)) continue;
    const std::string_view map = lump.substr(prefix.size());
    if (asciiLower(map[0]) == 'e' && isDigit(map[1]) && asciiLower(map[2]) == 'm' && isDigit(map[3]))
      return std::string{'E', map[1], 'M', map[3]};
  }
  return std::nullopt;
}

}  // namespace scorevue
