// The list of cores.
#include "chips/chip_cores.h"

#include <array>

#include "chips/adplug_chip.h"
#include "chips/nuked_chip.h"

namespace scorevue::chips {
namespace {

std::unique_ptr<opl::OplChip> makeNuked() { return std::make_unique<NukedChip>(); }
std::unique_ptr<opl::OplChip> makeDosBox() { return std::make_unique<AdplugChip>(dosBoxCore()); }
std::unique_ptr<opl::OplChip> makeMame() { return std::make_unique<AdplugChip>(mameCore()); }
std::unique_ptr<opl::OplChip> makeKen() { return std::make_unique<AdplugChip>(kenCore()); }

// libadplug's CTemuopl is left out: it is the same fmopl code as CEmuopl
// (mame), at twice the level.
constexpr std::array kCores = {
    CoreRow{ChipCore::Nuked, "nuked", "Nuked OPL3", true, false, &makeNuked},
    CoreRow{ChipCore::DosBox, "dosbox", "DOSBox's Woody OPL", true, false, &makeDosBox},
    CoreRow{ChipCore::Mame, "mame", "MAME's fmopl", false, false, &makeMame},
    CoreRow{ChipCore::Ken, "ken", "Ken Silverman's adlibemu", false, true, &makeKen},
};

}  // namespace

std::span<const CoreRow> chipCores() { return kCores; }

const CoreRow& coreRow(ChipCore core) {
  for (const CoreRow& row : kCores)
    if (row.core == core) return row;
  return kCores.front();
}

std::unique_ptr<opl::OplChip> makeChip(ChipCore core) { return coreRow(core).make(); }

}  // namespace scorevue::chips
