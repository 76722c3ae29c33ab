// Writing each register write as one record.
#include "reglog/record_writer.h"

#include <limits>

#include "reglog/little_endian.h"
#include "reglog/log_facts.h"

namespace scorevue::reglog {

// Packs each write into eight bytes as it comes, stopping for good at the first time that does not
// fit 32 bits.
void RecordWriter::write(std::uint64_t sample, int chip, std::uint16_t reg, std::uint8_t value) {
  if (!error_.empty()) return;
  if (sample > std::numeric_limits<std::uint32_t>::max()) {
    error_ = "too long for the register records (over 23 hours)";
    return;
  }
  append32(records_, static_cast<std::uint32_t>(sample));
  // Chip 1, register 0x105 gives 0x200 | 0x105 = 0x305.
  append16(records_, static_cast<std::uint32_t>(reg) | static_cast<std::uint32_t>(chip) << records::kChipShift);
  records_.push_back(value);
  records_.push_back(0);
}

std::vector<std::uint8_t> RecordWriter::finish(std::uint64_t /*totalSamples*/) {
  if (!error_.empty()) return {};
  // The records are moved out, not copied, so this ends the log's use.
  return std::move(records_);
}

}  // namespace scorevue::reglog
