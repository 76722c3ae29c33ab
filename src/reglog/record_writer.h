// The register writes as fixed records, in the order made: no header, no
// loop, nothing left out; for programs that drive chips of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reglog/register_log.h"

namespace scorevue::reglog {

class RecordWriter final : public RegisterLog {
 public:
  void write(std::uint64_t sample, int chip, std::uint16_t reg, std::uint8_t value) override;
  void markLoop() override {}  // the records have no loop
  std::vector<std::uint8_t> finish(std::uint64_t totalSamples) override;
  const std::string& error() const override { return error_; }

 private:
  std::vector<std::uint8_t> records_;
  std::string error_;
};

}  // namespace scorevue::reglog
