// DRO pairs, codemap and header.
#include "reglog/dro_writer.h"

#include <algorithm>
#include <limits>

#include "reglog/little_endian.h"

namespace scorevue::reglog {

// Turns timed chip writes into code-value pairs, with the codemap that names their registers built
// on the way. A write is filtered first, then given a code, then preceded by whatever delay has
// built up since the last pair. The header comes last, as it needs the final pair count, length
// and codemap. Once an error is set, here for unfit chips or later, writes are ignored and
// finishing gives no bytes.
DroWriter::DroWriter(const LogChips& chips) : chips_(chips) {
  codeOf_.fill(-1);
  error_ = unfitChips(LogFormat::Dro, chips);
}

void DroWriter::pair(std::uint8_t code, std::uint8_t value) {
  pairs_.push_back(code);
  pairs_.push_back(value);
}

// A time at or before the last one adds nothing. From 0 to 1000 ms: three blocks make the pair
// 0x7F, 2 and the 232 ms left make 0x7E, 231.
void DroWriter::waitUntil(std::uint64_t millisecond) {
  if (millisecond <= now_) return;
  std::uint64_t left = millisecond - now_;
  now_ = millisecond;
  // Whole 256 ms as long delays, the rest as one short one.
  for (std::uint64_t blocks = left / dro::kLongDelayUnit; blocks > 0;) {
    // One pair holds at most 256 blocks, since its value byte stores the count less one; longer
    // waits take several.
    const std::uint64_t step = std::min<std::uint64_t>(blocks, dro::kLongestDelayCount);
    pair(dro::kLongDelayCode, static_cast<std::uint8_t>(step - 1));
    blocks -= step;
  }
  left %= dro::kLongDelayUnit;
  if (left > 0) pair(dro::kShortDelayCode, static_cast<std::uint8_t>(left - 1));
}

void DroWriter::write(std::uint64_t millisecond, int chip, std::uint16_t reg, std::uint8_t value) {
  if (!error_.empty()) return;
  bool second = false;
  if (chips_.opl3) {
    if (chip != 0 || reg > 0x1FF) return;  // no such chip or register in the log
    second = reg >= 0x100;
  } else {
    if (chip < 0 || chip >= chips_.count || reg > 0xFF) return;
    second = chip == 1;
  }
  // Written state is kept per chip or set, but the code is shared: register 0x20 on the second has
  // slot 0x120 and the code of 0x20.
  const std::size_t slot = (second ? 0x100u : 0u) | (reg & 0xFFu);
  if (!written_[slot] && value == 0) return;
  written_[slot] = true;
  int& code = codeOf_[reg & 0xFF];
  if (code < 0) {
    // Codes 0 to 125 stay below the delay codes; one more would be read as a delay.
    if (codemap_.size() == dro::kRegisterCodes) {
      error_ = "writes more registers than a DRO log can name (" + std::to_string(dro::kRegisterCodes) + ")";
      return;
    }
    code = static_cast<int>(codemap_.size());
    codemap_.push_back(static_cast<std::uint8_t>(reg & 0xFF));
  }
  // Only a write that is kept brings the time forward, so the gap before a dropped one goes into
  // the next delay.
  waitUntil(millisecond);
  pair(static_cast<std::uint8_t>(code | (second ? dro::kSecondChipBit : 0)), value);
}

std::vector<std::uint8_t> DroWriter::finish(std::uint64_t totalMilliseconds) {
  if (!error_.empty()) return {};
  waitUntil(totalMilliseconds);
  // Checked after the last wait, which can raise both numbers; the header has 32 bits for each.
  if (now_ > std::numeric_limits<std::uint32_t>::max() ||
      pairs_.size() / 2 > std::numeric_limits<std::uint32_t>::max()) {
    error_ = "too long for a DRO log";
    return {};
  }
  std::vector<std::uint8_t> file(dro::kMagic.begin(), dro::kMagic.end());
  append16(file, dro::kVersionMajor);
  append16(file, dro::kVersionMinor);
  append32(file, static_cast<std::uint32_t>(pairs_.size() / 2));
  append32(file, static_cast<std::uint32_t>(now_));
  const dro::Hardware hardware =
      chips_.opl3 ? dro::Hardware::Opl3 : (chips_.count == 2 ? dro::Hardware::DualOpl2 : dro::Hardware::Opl2);
  file.push_back(static_cast<std::uint8_t>(hardware));
  file.push_back(0);  // pairs interleaved
  file.push_back(0);  // not compressed
  file.push_back(dro::kShortDelayCode);
  file.push_back(dro::kLongDelayCode);
  file.push_back(static_cast<std::uint8_t>(codemap_.size()));
  file.insert(file.end(), codemap_.begin(), codemap_.end());
  file.insert(file.end(), pairs_.begin(), pairs_.end());
  return file;
}

}  // namespace scorevue::reglog
