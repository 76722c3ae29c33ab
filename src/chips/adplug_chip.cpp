// libadplug's cores at the chip's rate, 16-bit, each with its lock.
#include "chips/adplug_chip.h"

#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>

#include <algorithm>

// The core's header defines a variable it does not use itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-variable"
#include <adplug/wemuopl.h>
#pragma GCC diagnostic pop

namespace scorevue::chips {
namespace {

// The cores make at most this many frames a call.
constexpr std::size_t kLargestCall = 512;

constexpr int kRate = static_cast<int>(opl::kNativeRate);

}  // namespace

AdplugChip::AdplugChip(const AdplugCore& core) : core_(core), mono_(core.stereo ? 0 : kLargestCall) {
  if (core_.oneAtATime) held_ = std::unique_lock(*core_.lock);
  const auto lock = forCall();
  chip_ = core_.make();
}

AdplugChip::~AdplugChip() {
  const auto lock = forCall();
  chip_.reset();
}

std::unique_lock<std::mutex> AdplugChip::forCall() const {
  return core_.oneAtATime ? std::unique_lock<std::mutex>() : std::unique_lock(*core_.lock);
}

void AdplugChip::write(std::uint16_t reg, std::uint8_t value) {
  // An OPL2 has no second set. (MAME's core would play it on a second OPL2
  // mixed in with the first, which is no OPL3: there a channel chooses its
  // outputs.)
  if (reg > 0xFF && !core_.opl3) return;
  const auto lock = forCall();
  if (core_.opl3) chip_->setchip(reg >> 8 & 1);
  chip_->write(reg & 0xFF, value);
}

void AdplugChip::generate(std::int16_t* stereo, std::size_t frames) {
  const auto lock = forCall();
  for (std::size_t at = 0; at < frames; at += kLargestCall) {
    const std::size_t count = std::min(kLargestCall, frames - at);
    if (core_.stereo) {
      chip_->update(stereo + 2 * at, static_cast<int>(count));
      continue;
    }
    chip_->update(mono_.data(), static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i)
      stereo[2 * (at + i)] = stereo[2 * (at + i) + 1] = static_cast<std::int16_t>(mono_[i] / core_.levelDivisor);
  }
}

const AdplugCore& dosBoxCore() {
  static std::mutex lock;
  static const AdplugCore core{
      "dosbox", true, true, 1, false, &lock, [] { return std::make_unique<CWemuopl>(kRate, true, true); }};
  return core;
}

const AdplugCore& mameCore() {
  static std::mutex lock;
  static const AdplugCore core{
      "mame", false, false, 1, false, &lock, [] { return std::make_unique<CEmuopl>(kRate, true, false); }};
  return core;
}

// Its library version is twice as loud as a chip: a channel at full level
// peaks at an eighth of full scale on the others. Its whole chip lives in
// the library's variables.
const AdplugCore& kenCore() {
  static std::mutex lock;
  static const AdplugCore core{
      "ken", false, false, 2, true, &lock, [] { return std::make_unique<CKemuopl>(kRate, true, false); }};
  return core;
}

}  // namespace scorevue::chips
