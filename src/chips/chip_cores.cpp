// The list of cores.
#include "chips/chip_cores.h"

#include <array>

#include "chips/dosbox_chip.h"
#include "chips/ken_chip.h"
#include "chips/mame_chip.h"
#include "chips/nuked_chip.h"

namespace scorevue::chips {
namespace {

template <class Chip>
std::unique_ptr<opl::OplChip> make() {
  return std::make_unique<Chip>();
}

// libadplug's CTemuopl is left out: it is the same fmopl code as CEmuopl
// (mame), at twice the level.
constexpr std::array kCores = {
    CoreRow{ChipCore::Nuked, "nuked", "Nuked OPL3", true, false, &make<NukedChip>},
    CoreRow{ChipCore::DosBox, "dosbox", "DOSBox's Woody OPL", true, false, &make<DosBoxChip>},
    CoreRow{ChipCore::Mame, "mame", "MAME's fmopl", false, false, &make<MameChip>},
    CoreRow{ChipCore::Ken, "ken", "Ken Silverman's adlibemu", false, true, &make<KenChip>},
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
