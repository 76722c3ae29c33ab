// The notes of a conversion, as lines, in their fixed order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "midi/event_converter.h"
#include "midi/midi_timing.h"

namespace scorevue::midi {

// What the header and the file's layout told.
struct LayoutFacts {
  std::uint64_t scoreStart = 0;
  std::uint64_t listEnd = 0;  // where the instrument list ends
  std::uint64_t fileSize = 0;
  std::uint64_t scoreLength = 0;  // the header's
  bool startPastEnd = false;
};

std::vector<std::string> conversionNotes(const LayoutFacts& layout, const MidiTiming& timing,
                                         std::uint32_t ticksPerSecond, const ConversionCounts& counts);

}  // namespace scorevue::midi
