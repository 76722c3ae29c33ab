// Ken Silverman's adlibemu (inside libadplug): an OPL2 only, run at the
// chip's own rate. The whole chip lives in its library's variables, so
// there is one in a process: a second waits until the first is gone.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "opl/opl_chip.h"

class CKemuopl;

namespace scorevue::chips {

class KenChip final : public opl::OplChip {
 public:
  KenChip();
  ~KenChip() override;
  KenChip(const KenChip&) = delete;
  KenChip& operator=(const KenChip&) = delete;

  void write(std::uint16_t reg, std::uint8_t value) override;
  void generate(std::int16_t* stereo, std::size_t frames) override;
  std::uint32_t rate() const override { return opl::kNativeRate; }
  std::string_view name() const override { return "ken"; }
  bool opl3() const override { return false; }

 private:
  std::unique_lock<std::mutex> only_;  // held for the chip's life
  std::unique_ptr<CKemuopl> core_;
  std::vector<std::int16_t> mono_;
};

}  // namespace scorevue::chips
