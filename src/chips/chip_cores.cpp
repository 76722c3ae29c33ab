// Each core's chip.
#include "chips/chip_cores.h"

#include "chips/adplug_chip.h"
#include "chips/nuked_chip.h"

namespace scorevue::chips {

// Builds a new chip for the chosen core and hands its ownership to the caller.
std::unique_ptr<opl::OplChip> makeChip(ChipCore core) {
  switch (core) {
    case ChipCore::Nuked: return std::make_unique<NukedChip>();
    case ChipCore::DosBox: return std::make_unique<AdplugChip>(dosBoxCore());
    case ChipCore::Mame: return std::make_unique<AdplugChip>(mameCore());
    case ChipCore::Ken: return std::make_unique<AdplugChip>(kenCore());
  }
  // Reached only when core holds a value that no case names.
  return std::make_unique<NukedChip>();
}

}  // namespace scorevue::chips
