// The formats' time units and the chips each can hold.
#include "reglog/register_log.h"

#include "reglog/dro_writer.h"
#include "reglog/log_facts.h"
#include "reglog/record_writer.h"
#include "reglog/vgm_writer.h"

namespace scorevue::reglog {

// Answers what each log format can do and makes the writer for it. The rate tells a caller which
// unit its write times must be in, and the chip check gives a reason as text, empty meaning the
// chips fit. The DRO writer runs that same check when it is made.
std::uint32_t logRate(LogFormat format) {
  switch (format) {
    case LogFormat::Vgm: return vgm::kSampleRate;
    case LogFormat::Dro: return dro::kTicksPerSecond;
    case LogFormat::Records: return records::kSampleRate;
  }
  return vgm::kSampleRate;
}

bool holdsLoop(LogFormat format) { return format == LogFormat::Vgm; }

std::string unfitChips(LogFormat format, const LogChips& chips) {
  // Records take either kind of chip, so only the count matters: the chip number has three bits,
  // for 0 to 7.
  if (format == LogFormat::Records)
    return chips.count > records::kMostChips
               ? "the register records hold up to " + std::to_string(records::kMostChips) + " chips"
               : std::string();
  // Both files hold one OPL2, two OPL2s or one OPL3.
  const std::string_view name = format == LogFormat::Vgm ? "a VGM log" : "a DRO log";
  if (chips.opl3 && chips.count > 1)
    return std::string(name) + " holds one OPL3 chip, not " + std::to_string(chips.count) +
           " (two chips go with --synth=opl)";
  if (!chips.opl3 && chips.count > 2)
    return std::string(name) + " holds one or two OPL2 chips, not " + std::to_string(chips.count);
  return {};
}

// Never null for unfit chips: a DRO log is still made, and its error() gives the reason. Only the
// VGM writer is given the tags.
std::unique_ptr<RegisterLog> makeRegisterLog(LogFormat format, const LogChips& chips, const LogTags& tags) {
  if (format == LogFormat::Vgm) return std::make_unique<VgmWriter>(chips, tags);
  if (format == LogFormat::Records) return std::make_unique<RecordWriter>();
  return std::make_unique<DroWriter>(chips);
}

}  // namespace scorevue::reglog
