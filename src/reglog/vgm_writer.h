// A VGM 1.51 log of one OPL2 (YM3812), two OPL2s, or one OPL3 (YMF262):
// each write a command, the time between writes as wait commands, the
// loop's start and length in the header, and a GD3 tag of the names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reglog/register_log.h"

namespace scorevue::reglog {

class VgmWriter final : public RegisterLog {
 public:
  VgmWriter(const LogChips& chips, LogTags tags);

  void write(std::uint64_t sample, int chip, std::uint16_t reg, std::uint8_t value) override;
  void markLoop() override;
  std::vector<std::uint8_t> finish(std::uint64_t totalSamples) override;
  const std::string& error() const override { return error_; }

 private:
  void waitUntil(std::uint64_t sample);
  void appendTag(std::vector<std::uint8_t>& file) const;

  LogChips chips_;
  LogTags tags_;
  std::vector<std::uint8_t> data_;  // the commands
  std::uint64_t now_ = 0;
  std::optional<std::size_t> loopAt_;  // where in the commands the loop starts
  std::uint64_t loopSample_ = 0;
  std::string error_;
};

}  // namespace scorevue::reglog
