// An OPL core of libadplug behind the chip interface, at the chip's own
// rate. libadplug's cores keep working state in variables of the library
// that every chip of the same core shares, so each core has a lock of its
// own: taken around every call, or, for a core whose whole chip lives in
// the library, held for the chip's life (one such chip at a time).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "opl/opl_chip.h"

class Copl;

namespace scorevue::chips {

// What sets one of libadplug's cores apart from the others.
struct AdplugCore {
  std::string_view name;
  bool opl3 = false;        // else an OPL2: writes to the second set are dropped
  bool stereo = false;      // the core makes both outputs; else one, on both sides
  int levelDivisor = 1;     // 2 for a core twice as loud as a chip
  bool oneAtATime = false;  // the lock is held for the chip's life
  std::mutex* lock = nullptr;
  std::function<std::unique_ptr<Copl>()> make;  // called with the lock taken
};

class AdplugChip final : public opl::OplChip {
 public:
  explicit AdplugChip(const AdplugCore& core);
  ~AdplugChip() override;
  AdplugChip(const AdplugChip&) = delete;
  AdplugChip& operator=(const AdplugChip&) = delete;

  void write(std::uint16_t reg, std::uint8_t value) override;
  void generate(std::int16_t* stereo, std::size_t frames) override;
  std::uint32_t rate() const override { return opl::kNativeRate; }
  std::string_view name() const override { return core_.name; }
  bool opl3() const override { return core_.opl3; }

 private:
  // The lock for one call; none while the chip holds it for its life.
  std::unique_lock<std::mutex> forCall() const;

  const AdplugCore& core_;
  std::unique_lock<std::mutex> held_;  // for a core of one chip at a time
  std::unique_ptr<Copl> chip_;
  std::vector<std::int16_t> mono_;
};

// The cores of libadplug besides Nuked: DOSBox's Woody OPL (an OPL3),
// MAME's fmopl and Ken Silverman's adlibemu (OPL2s).
const AdplugCore& dosBoxCore();
const AdplugCore& mameCore();
const AdplugCore& kenCore();

}  // namespace scorevue::chips
