// A Standard MIDI File as a MUS score: each event at its exact time in the
// score's ticks, rounded once; the channels, controllers and system events
// MUS has; what it does not have dropped and told in notes. Only a file
// that cannot be read, or a score too long for MUS, fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scorevue {

struct MusSettings {
  std::uint32_t ticksPerSecond = 140;  // of the MUS score, 1 to 65535
  bool allowLong = false;              // write event data past 65 535 bytes
};

struct MusConversion {
  bool converted = false;  // false: nothing was written (`error` says why)
  std::string error;       // "at offset 0x1A: a delta time longer than 4 bytes" and the like
  // One line each, in a fixed order, without the "NAME: note: " prefix.
  std::vector<std::string> notes;
};

// `mus` receives the whole score when converted, and is left empty else.
MusConversion convertToMus(std::span<const std::uint8_t> midi, const MusSettings& settings,
                           std::vector<std::uint8_t>& mus);

}  // namespace scorevue
