// A MIDI lump as the game's music code played it: converted to a MUS score
// first, whatever its length, and refused, silent, when that score is
// longer than the game takes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "midi/midi_to_mus.h"

namespace scorevue {

// The most event bytes of a converted score the game plays.
inline constexpr std::uint64_t kGameLongestScore = 65535;

struct GameScore {
  std::shared_ptr<const std::vector<std::uint8_t>> mus;  // null: no score could be made (`error` says why)
  std::string error;
  // The conversion's notes, and last, when the game plays nothing of it,
  // the note that says so; `kinds` has each one's kind.
  std::vector<std::string> notes;
  std::vector<MusNoteKind> kinds;
  std::uint16_t midiFormat = 0;
  std::uint64_t eventBytes = 0;  // of the score, through its end
  bool silentInTheGame = false;  // eventBytes is over kGameLongestScore
};

GameScore convertAsTheGame(std::span<const std::uint8_t> midi, std::uint32_t ticksPerSecond);

// The settings of the game's conversion: the whole score, whatever its
// length.
MusSettings gameSettings(std::uint32_t ticksPerSecond);
// What the game made of a conversion with those settings, all but the
// score's bytes (`mus` is left null): where the score is written as it is
// made, it goes elsewhere.
GameScore asTheGame(MusConversion conversion);

// "the game plays nothing for this lump: 71 204 bytes as MUS, over the
// 65 535 it accepts".
std::string silentInTheGameNote(std::uint64_t eventBytes);

// 71204 as "71 204": groups of three digits parted by a space.
std::string groupedDigits(std::uint64_t number);

}  // namespace scorevue
