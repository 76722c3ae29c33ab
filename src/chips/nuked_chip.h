// Nuked OPL3 (inside libadplug), an OPL3 emulated cycle by cycle, at the
// chip's own rate: every frame is one native sample of both outputs.
#pragma once

#include <memory>

#include "opl/opl_chip.h"

struct _opl3_chip;

namespace scorevue::chips {

class NukedChip final : public opl::OplChip {
 public:
  // A chip just reset: every register 0, OPL2 mode.
  NukedChip();
  ~NukedChip() override;
  NukedChip(const NukedChip&) = delete;
  NukedChip& operator=(const NukedChip&) = delete;

  void write(std::uint16_t reg, std::uint8_t value) override;
  void generate(std::int16_t* stereo, std::size_t frames) override;
  std::uint32_t rate() const override { return opl::kNativeRate; }
  std::string_view name() const override { return "nuked"; }
  bool opl3() const override { return true; }
  bool silent() const override;

 private:
  struct ChipDeleter {
    void operator()(_opl3_chip* chip) const;
  };
  std::unique_ptr<_opl3_chip, ChipDeleter> chip_;
};

}  // namespace scorevue::chips
