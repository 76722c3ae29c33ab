// DOSBox's OPL over libadplug's CWemuopl, 16-bit stereo.
#include "chips/dosbox_chip.h"

#include <algorithm>
#include <mutex>

// The core's header defines a variable it does not use itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-variable"
#include <adplug/wemuopl.h>
#pragma GCC diagnostic pop

namespace scorevue::chips {
namespace {

std::mutex& libraryLock() {
  static std::mutex lock;
  return lock;
}

// The core makes at most this many frames a call.
constexpr std::size_t kLargestCall = 512;

}  // namespace

DosBoxChip::DosBoxChip() {
  const std::lock_guard lock(libraryLock());
  core_ = std::make_unique<CWemuopl>(static_cast<int>(opl::kNativeRate), true, true);
}

DosBoxChip::~DosBoxChip() {
  const std::lock_guard lock(libraryLock());
  core_.reset();
}

void DosBoxChip::write(std::uint16_t reg, std::uint8_t value) {
  const std::lock_guard lock(libraryLock());
  core_->setchip(reg >> 8 & 1);
  core_->write(reg & 0xFF, value);
}

void DosBoxChip::generate(std::int16_t* stereo, std::size_t frames) {
  const std::lock_guard lock(libraryLock());
  for (std::size_t at = 0; at < frames; at += kLargestCall)
    core_->update(stereo + 2 * at, static_cast<int>(std::min(kLargestCall, frames - at)));
}

}  // namespace scorevue::chips
