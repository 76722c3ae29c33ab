// Ken Silverman's OPL2 over libadplug's CKemuopl, 16-bit mono, on both
// outputs at the level of the others.
#include "chips/ken_chip.h"

#include <adplug/kemuopl.h>

#include <algorithm>

namespace scorevue::chips {
namespace {

std::mutex& theChip() {
  static std::mutex lock;
  return lock;
}

constexpr std::size_t kLargestCall = 512;

}  // namespace

KenChip::KenChip()
    : only_(theChip()),
      core_(std::make_unique<CKemuopl>(static_cast<int>(opl::kNativeRate), true, false)),
      mono_(kLargestCall) {}

// The core goes before the lock (the members go in reverse order).
KenChip::~KenChip() = default;

void KenChip::write(std::uint16_t reg, std::uint8_t value) {
  // An OPL2 has no second set.
  if (reg > 0xFF) return;
  core_->write(reg, value);
}

void KenChip::generate(std::int16_t* stereo, std::size_t frames) {
  for (std::size_t at = 0; at < frames; at += kLargestCall) {
    const std::size_t count = std::min(kLargestCall, frames - at);
    core_->update(mono_.data(), static_cast<int>(count));
    // The core is twice as loud as a chip: a channel at full level peaks
    // at an eighth of full scale on the others.
    for (std::size_t i = 0; i < count; ++i)
      stereo[2 * (at + i)] = stereo[2 * (at + i) + 1] = static_cast<std::int16_t>(mono_[i] / 2);
  }
}

}  // namespace scorevue::chips
