// Each emulated chip made by its core's name (the list of the cores, and
// what each can do, is sound_choices/chip_core.h).
#pragma once

#include <memory>

#include "opl/opl_chip.h"
#include "sound_choices/chip_core.h"

namespace scorevue::chips {

// A chip of the core, just reset. A chip of a core that is one at a time
// waits, when another exists, until it is gone.
std::unique_ptr<opl::OplChip> makeChip(ChipCore core);

}  // namespace scorevue::chips
