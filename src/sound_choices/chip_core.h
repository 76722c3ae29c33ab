// The emulated chips a render can name, and what each can do: the one
// list of them, as values (the chips themselves are made by src/chips,
// where their library is).
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace scorevue::chips {

enum class ChipCore { Nuked, DosBox, Mame, Ken };

struct CoreRow {
  ChipCore core;
  std::string_view name;  // as --emulator takes it
  std::string_view what;  // the emulator, for --help
  bool opl3;              // an OPL3; else an OPL2 only
  // The core lives in its library's variables: one chip of it in a
  // process at a time.
  bool oneAtATime;
};

// libadplug's CTemuopl is left out: it is the same fmopl code as CEmuopl
// (mame), at twice the level.
inline constexpr std::array kCoreRows = {
    CoreRow{ChipCore::Nuked, "nuked", "Nuked OPL3", true, false},
    CoreRow{ChipCore::DosBox, "dosbox", "DOSBox's Woody OPL", true, false},
    CoreRow{ChipCore::Mame, "mame", "MAME's fmopl", false, false},
    CoreRow{ChipCore::Ken, "ken", "Ken Silverman's adlibemu", false, true},
};

// Every core, the default (Nuked) first.
constexpr std::span<const CoreRow> chipCores() { return kCoreRows; }

constexpr const CoreRow& coreRow(ChipCore core) {
  for (const CoreRow& row : kCoreRows)
    if (row.core == core) return row;
  return kCoreRows.front();
}

}  // namespace scorevue::chips
