// The division and tempo that make a MIDI tick last as long as a MUS tick.
#pragma once

#include <cstdint>

namespace scorevue::midi {

struct MidiTiming {
  std::uint32_t division = 0;  // ticks a quarter note
  std::uint32_t tempo = 0;     // microseconds a quarter note
  bool exact = true;
  double ticksPerSecond = 0;  // what the pair gives: division x 1e6 / tempo
};

// For a rate of 1 or more ticks a second: the tempo 500 000 where a division
// gives the rate with it; else, among the exact pairs, the tempo nearest
// 500 000; else the pair nearest the rate (the tempo nearest 500 000 among
// equals).
MidiTiming chooseTiming(std::uint32_t ticksPerSecond);

}  // namespace scorevue::midi
