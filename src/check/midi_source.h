// What a report shows of a MIDI subject, checked as the MUS score its
// conversion makes: times in place of offsets, what the conversion left
// out, what the game would make of it, or why it could not be made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/score_report.h"

namespace scorevue {

struct MidiSource {
  std::vector<std::uint64_t> ticks;  // one per finding of the report: the tick at its offset
  std::vector<std::string> dropped;  // the conversion's notes; a midi-dropped finding's values[0] picks one
  std::string error;                 // why the file could not be converted (with a not-mus finding)
  std::string tooLong;               // not empty: too-long's message, that the game plays nothing of it
};

// The finding's message, with a MIDI subject's texts where it has one.
std::string reportedMessage(const Finding& finding, const MidiSource* midi);

}  // namespace scorevue
