// MAME's fmopl (inside libadplug), Tatsuyuki Satoh's YM3812: an OPL2 only,
// run at the chip's own rate. Its library keeps its tables and the state
// of the frames being made in variables every such chip shares, so one of
// them at a time writes or makes frames.
#pragma once

#include <memory>
#include <vector>

#include "opl/opl_chip.h"

class CEmuopl;

namespace scorevue::chips {

class MameChip final : public opl::OplChip {
 public:
  MameChip();
  ~MameChip() override;
  MameChip(const MameChip&) = delete;
  MameChip& operator=(const MameChip&) = delete;

  void write(std::uint16_t reg, std::uint8_t value) override;
  void generate(std::int16_t* stereo, std::size_t frames) override;
  std::uint32_t rate() const override { return opl::kNativeRate; }
  std::string_view name() const override { return "mame"; }
  bool opl3() const override { return false; }

 private:
  std::unique_ptr<CEmuopl> core_;
  std::vector<std::int16_t> mono_;
};

}  // namespace scorevue::chips
