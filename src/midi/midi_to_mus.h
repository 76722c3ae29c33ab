// A Standard MIDI File as a MUS score: each event at its exact time in the
// score's ticks, rounded once; the channels, controllers and system events
// MUS has; what it does not have dropped and told in notes. Only a file
// that cannot be read, or a score too long for MUS, fails.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "midi/smf_bytes.h"
#include "score/score_writer.h"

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

// A MIDI file made into a MUS score in two readings, keeping no event: the
// first learns what the header and instrument list hold, whether the score
// converts at all and its notes; the second writes each event as it is
// made. Memory grows with the file's tracks, not with its events.
class MusConverter {
 public:
  // Reads the file through the first time: in place where it is in memory
  // (which must outlive the converter), else a window a track.
  MusConverter(const midi::SmfBytes& midi, const MusSettings& settings);
  ~MusConverter();
  MusConverter(const MusConverter&) = delete;
  MusConverter& operator=(const MusConverter&) = delete;

  // Whether the score converts, the error or the notes; known before
  // anything is written.
  const MusConversion& conversion() const { return conversion_; }
  // The score's size in bytes, header and all (0 when it does not convert).
  std::uint64_t size() const { return size_; }
  // Writes the whole score to `out`, in order, reading the file again;
  // nothing when it does not convert. False when the file could not be
  // read again (by offset): what was written is then not the score.
  bool write(ScoreSink& out);

 private:
  struct Plan;
  MusConversion conversion_;
  std::uint64_t size_ = 0;
  std::unique_ptr<Plan> plan_;
};

// The whole score into `mus`, which is left empty when it does not convert.
MusConversion convertToMus(std::span<const std::uint8_t> midi, const MusSettings& settings,
                           std::vector<std::uint8_t>& mus);

}  // namespace scorevue
