// The formats' time units and the chips each can hold.
#include "reglog/register_log.h"

#include "reglog/dro_writer.h"
#include "reglog/log_facts.h"
#include "reglog/vgm_writer.h"

namespace scorevue::reglog {

std::uint32_t logRate(LogFormat format) { return format == LogFormat::Vgm ? vgm::kSampleRate : dro::kTicksPerSecond; }

bool holdsLoop(LogFormat format) { return format == LogFormat::Vgm; }

std::string unfitChips(LogFormat format, const LogChips& chips) {
  // Both formats hold one OPL2, two OPL2s or one OPL3.
  const std::string_view name = format == LogFormat::Vgm ? "a VGM log" : "a DRO log";
  if (chips.opl3 && chips.count > 1)
    return std::string(name) + " holds one OPL3 chip, not " + std::to_string(chips.count) +
           " (two chips go with --synth=opl)";
  if (!chips.opl3 && chips.count > 2)
    return std::string(name) + " holds one or two OPL2 chips, not " + std::to_string(chips.count);
  return {};
}

std::unique_ptr<RegisterLog> makeRegisterLog(LogFormat format, const LogChips& chips, const LogTags& tags) {
  if (format == LogFormat::Vgm) return std::make_unique<VgmWriter>(chips, tags);
  return std::make_unique<DroWriter>(chips);
}

}  // namespace scorevue::reglog
