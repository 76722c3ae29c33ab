// A DOSBox Raw OPL 2.0 log of one OPL2, two OPL2s or one OPL3: the writes
// as code-value pairs through a codemap of the registers written, the time
// between them as delay pairs, in milliseconds. A write of 0 to a register
// not yet written is left out: a player starts from a reset chip, whose
// registers are all 0 already, and the codemap has room for only 126
// registers (the set-up clears some 250).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "reglog/log_facts.h"
#include "reglog/register_log.h"

namespace scorevue::reglog {

class DroWriter final : public RegisterLog {
 public:
  explicit DroWriter(const LogChips& chips);

  void write(std::uint64_t millisecond, int chip, std::uint16_t reg, std::uint8_t value) override;
  void markLoop() override {}  // the format has no loop
  std::vector<std::uint8_t> finish(std::uint64_t totalMilliseconds) override;
  const std::string& error() const override { return error_; }

 private:
  void waitUntil(std::uint64_t millisecond);
  void pair(std::uint8_t code, std::uint8_t value);

  LogChips chips_;
  std::vector<std::uint8_t> pairs_;
  std::vector<std::uint8_t> codemap_;
  std::array<int, 256> codeOf_{};  // by register, -1: none yet
  std::bitset<512> written_;       // by second chip or set (0x100) and register
  std::uint64_t now_ = 0;
  std::string error_;
};

}  // namespace scorevue::reglog
