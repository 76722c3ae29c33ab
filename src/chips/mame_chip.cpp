// MAME's OPL2 over libadplug's CEmuopl, 16-bit mono, on both outputs.
#include "chips/mame_chip.h"

#include <adplug/emuopl.h>

#include <algorithm>
#include <mutex>

namespace scorevue::chips {
namespace {

std::mutex& libraryLock() {
  static std::mutex lock;
  return lock;
}

constexpr std::size_t kLargestCall = 512;

}  // namespace

MameChip::MameChip() : mono_(kLargestCall) {
  const std::lock_guard lock(libraryLock());
  core_ = std::make_unique<CEmuopl>(static_cast<int>(opl::kNativeRate), true, false);
}

MameChip::~MameChip() {
  const std::lock_guard lock(libraryLock());
  core_.reset();
}

void MameChip::write(std::uint16_t reg, std::uint8_t value) {
  // The core would play the second set on a second OPL2 mixed in with the
  // first: not an OPL3, whose outputs a channel chooses. An OPL2 has none.
  if (reg > 0xFF) return;
  const std::lock_guard lock(libraryLock());
  core_->write(reg, value);
}

void MameChip::generate(std::int16_t* stereo, std::size_t frames) {
  const std::lock_guard lock(libraryLock());
  for (std::size_t at = 0; at < frames; at += kLargestCall) {
    const std::size_t count = std::min(kLargestCall, frames - at);
    core_->update(mono_.data(), static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) stereo[2 * (at + i)] = stereo[2 * (at + i) + 1] = mono_[i];
  }
}

}  // namespace scorevue::chips
