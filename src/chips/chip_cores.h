// The emulated chips a render can use, and each one made by name: the one
// list of them, with what each can do.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "opl/opl_chip.h"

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
  std::unique_ptr<opl::OplChip> (*make)();
};

// Every core, the default (Nuked) first.
std::span<const CoreRow> chipCores();
const CoreRow& coreRow(ChipCore core);

// A chip of the core, just reset. A chip of a core that is one at a time
// waits, when another exists, until it is gone.
std::unique_ptr<opl::OplChip> makeChip(ChipCore core);

}  // namespace scorevue::chips
