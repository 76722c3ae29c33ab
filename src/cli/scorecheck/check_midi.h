// A MIDI file or lump checked as the MUS score its conversion makes, in
// memory, at the rate the times are shown at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "check/check_score.h"
#include "check/midi_source.h"
#include "subjects/byte_source.h"

namespace scorevue {

struct MidiChecked {
  ScoreReport report;
  MidiSource source;
};

// None when the bytes cannot be read; a file that is no readable MIDI is
// a not-mus finding.
std::optional<MidiChecked> checkMidi(const ByteSource& bytes, std::uint32_t ticksPerSecond,
                                     const CheckSettings& settings, ScoreChecker& checker);

}  // namespace scorevue
