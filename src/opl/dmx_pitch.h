// How the driver turns a note into an F-number and block: the note folded
// into 0-95, an index into the frequency table in steps of 1/32 semitone
// (bend and the second voice's detune added), and the table read in octaves
// of 384 steps above index 284.
#pragma once

#include <cstdint>

#include "opl/dmx_tables.h"
#include "opl/opl_registers.h"

namespace scorevue::opl {

inline constexpr int kHighestNote = 95;
inline constexpr int kSemitonesPerOctave = 12;
inline constexpr int kStepsPerSemitone = 32;
inline constexpr int kNoteZeroIndex = 64;
// Below this index the table is read as it is, at block 0; from it the
// table's last octave repeats, one block higher each time, up to block 7.
inline constexpr int kFirstOctaveIndex = 284;
inline constexpr int kHighestBlock = 7;
inline constexpr int kBlockBitsShift = 10;  // of the block, in the 16-bit frequency value

// A pitch wheel byte 0-255 (centre 128) keeps its top seven bits: a bend
// of -64 to +63 steps.
constexpr int wheelBend(int wheel) { return (wheel >> 1) - 64; }

// The second voice of a double instrument is detuned by its fine tune
// byte: 128 is none, each 2 a step.
constexpr int fineTuneSteps(std::uint8_t fineTune) { return fineTune / 2 - 64; }

// Octaves are added or taken away until the note is in 0-95 (as many at
// once as a step at a time would).
constexpr int foldedNote(int note) {
  if (note < 0) return note + kSemitonesPerOctave * ((kSemitonesPerOctave - 1 - note) / kSemitonesPerOctave);
  if (note > kHighestNote)
    return note - kSemitonesPerOctave * ((note - kHighestNote + kSemitonesPerOctave - 1) / kSemitonesPerOctave);
  return note;
}
static_assert(foldedNote(-13) == 11 && foldedNote(-12) == 0 && foldedNote(-1) == 11 && foldedNote(96) == 84 &&
              foldedNote(107) == 95 && foldedNote(108) == 84 && foldedNote(-32768 - 255) == 1);

// The table index of a note (its base offset already added), clamped at 0.
constexpr int frequencyIndex(int note, int bend, int detune) {
  const int index = kNoteZeroIndex + kStepsPerSemitone * foldedNote(note) + bend + detune;
  return index < 0 ? 0 : index;
}

// The F-number in bits 9-0 and the block in bits 12-10. An index one step
// below an octave's start reads the value past the curve, T[667].
constexpr std::uint16_t frequencyValue(int index) {
  if (index < kFirstOctaveIndex) return kFrequencyTable[static_cast<std::size_t>(index)];
  const int step = (index - kFirstOctaveIndex) % kStepsPerOctave;
  int block = (index - kFirstOctaveIndex) / kStepsPerOctave;
  if (block > kHighestBlock) block = kHighestBlock;
  return static_cast<std::uint16_t>(kFrequencyTable[static_cast<std::size_t>(kFirstOctaveIndex + step)] |
                                    block << kBlockBitsShift);
}

// The two registers a frequency value goes into; the key-on register with
// the key bit set or clear.
constexpr std::uint8_t frequencyLow(std::uint16_t frequency) { return static_cast<std::uint8_t>(frequency & 0xFF); }
constexpr std::uint8_t keyOnBlock(std::uint16_t frequency, bool keyOn) {
  return static_cast<std::uint8_t>((frequency >> 8) | (keyOn ? kKeyOnBit : 0));
}

}  // namespace scorevue::opl
