// Nuked OPL3 over its C functions.
#include "chips/nuked_chip.h"

// The header declares C functions without saying so.
extern "C" {
#include <adplug/nukedopl.h>
}

namespace scorevue::chips {

void NukedChip::ChipDeleter::operator()(_opl3_chip* chip) const { delete chip; }

NukedChip::NukedChip() : chip_(new opl3_chip{}) { OPL3_Reset(chip_.get(), opl::kNativeRate); }

NukedChip::~NukedChip() = default;

void NukedChip::write(std::uint16_t reg, std::uint8_t value) { OPL3_WriteReg(chip_.get(), reg, value); }

bool NukedChip::silent() const {
  // An envelope at its largest attenuation (9 bits all set) gives nothing
  // but the idle flicker of the output's last step.
  constexpr Bit16s kSilentEnvelope = 0x1FF;
  for (const opl3_slot& slot : chip_->slot)
    if (slot.eg_out < kSilentEnvelope) return false;
  return true;
}

void NukedChip::generate(std::int16_t* stereo, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) OPL3_Generate(chip_.get(), stereo + 2 * i);
}

}  // namespace scorevue::chips
