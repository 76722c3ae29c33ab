// What a file holds, told from its first bytes, never from its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace scorevue {

enum class FileKind {
  Score,  // "MUS" 0x1A
  Midi,   // "MThd", or a RIFF file of form "RMID"
  Wad,    // "IWAD" or "PWAD"
  Zip,    // a local header "PK" 3 4, or an empty archive's end record "PK" 5 6
  Other,
};

// How many first bytes tell every kind apart.
inline constexpr std::size_t kKindBytes = 12;

FileKind fileKindOf(std::span<const std::uint8_t> firstBytes);

// "WAD", "ZIP" and so on, as messages name an archive's kind.
std::string_view fileKindName(FileKind kind);

constexpr bool isArchive(FileKind kind) { return kind == FileKind::Wad || kind == FileKind::Zip; }

}  // namespace scorevue
