// DOSBox's "Woody" OPL (inside libadplug), an OPL3, run at the chip's own
// rate. Its library keeps working tables of its own that every such chip
// shares, so one of them at a time writes or makes frames.
#pragma once

#include <memory>

#include "opl/opl_chip.h"

class CWemuopl;

namespace scorevue::chips {

class DosBoxChip final : public opl::OplChip {
 public:
  DosBoxChip();
  ~DosBoxChip() override;
  DosBoxChip(const DosBoxChip&) = delete;
  DosBoxChip& operator=(const DosBoxChip&) = delete;

  void write(std::uint16_t reg, std::uint8_t value) override;
  void generate(std::int16_t* stereo, std::size_t frames) override;
  std::uint32_t rate() const override { return opl::kNativeRate; }
  std::string_view name() const override { return "dosbox"; }
  bool opl3() const override { return true; }

 private:
  std::unique_ptr<CWemuopl> core_;
};

}  // namespace scorevue::chips
