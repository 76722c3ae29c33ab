// A MIDI file or lump that a tool plays or draws: its bytes read whole and
// made the MUS score the game's music code made of it.
#pragma once

#include <cstdint>

#include "midi/game_conversion.h"
#include "subjects/byte_source.h"

namespace scorevue {

// The score, or (with no score) why the bytes cannot be read or converted.
GameScore midiAsTheGame(const ByteSource& bytes, std::uint32_t ticksPerSecond);

}  // namespace scorevue
