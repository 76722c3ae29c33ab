// A MUS score as a Standard MIDI File of format 0: one track, running
// status, one MUS tick one MIDI tick, the division and tempo giving the
// score's ticks per second. What the MIDI file cannot hold, or what the
// score holds that is not music, is left out and told in notes; only a
// score that cannot be read at all fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "score/score_file.h"

namespace scorevue {

// Where the MIDI bytes go. A sink that can patch (a file) has the track's
// length written in place at the end; one that cannot (a pipe) makes the
// converter read the score twice, the first time to learn that length.
class MidiSink {
 public:
  virtual ~MidiSink() = default;
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  virtual bool canPatch() const { return false; }
  // Overwrites bytes already written, `offset` from the first one.
  virtual void patch(std::uint64_t /*offset*/, std::span<const std::uint8_t> /*bytes*/) {}
};

struct MidiSettings {
  std::uint32_t ticksPerSecond = 140;  // of the MUS score, 1 to 65535
  std::string trackName;               // the track name meta event's text
};

struct MidiConversion {
  bool converted = false;  // false: nothing useful was written (`error` says why)
  std::string error;       // "not a MUS score: ..." and the like
  // One line each, in a fixed order, without the "NAME: note: " prefix:
  // "3 controller events with numbers MUS does not define were dropped (controller 12)"
  std::vector<std::string> notes;
};

// Opens the score afresh at its start, each time it is called.
using MidiScoreOpener = std::function<std::unique_ptr<ScoreFile>()>;

MidiConversion convertToMidi(const MidiScoreOpener& open, const MidiSettings& settings, MidiSink& out);

}  // namespace scorevue
