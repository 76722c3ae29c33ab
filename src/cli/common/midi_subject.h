// A MIDI file or lump that a tool plays or draws: its bytes read whole and
// made the MUS score the game's music code made of it.
#pragma once

#include <cstdint>
#include <optional>

#include "midi/game_conversion.h"
#include "subjects/byte_source.h"

namespace scorevue {

// The score (or, without one, why no score could be made of the bytes);
// none when the bytes cannot be read.
std::optional<GameScore> midiAsTheGame(const ByteSource& bytes, std::uint32_t ticksPerSecond);

}  // namespace scorevue
