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

// What a note of the conversion tells of.
enum class MusNoteKind : std::uint8_t {
  Damage,   // the MIDI file is damaged: a track cut off, an event unreadable
  Heard,    // a listener hears the score play otherwise than the MIDI file
  Dropped,  // what MUS does not hold, or the file's own ways, left out
};

struct MusConversion {
  bool converted = false;  // false: nothing was written (`error` says why)
  std::string error;       // "at offset 0x1A: a delta time longer than 4 bytes" and the like
  // One line each, in a fixed order (damage first), without the
  // "NAME: note: " prefix; `kinds` has each one's kind.
  std::vector<std::string> notes;
  std::vector<MusNoteKind> kinds;
  std::uint16_t midiFormat = 0;  // the MIDI file's format: 0 one track, 1 several played at once
  std::uint64_t eventBytes = 0;  // the score's, through its end, whatever its header can give
};

// `mus` receives the whole score when converted, and is left empty else.
MusConversion convertToMus(std::span<const std::uint8_t> midi, const MusSettings& settings,
                           std::vector<std::uint8_t>& mus);

}  // namespace scorevue
