// A MIDI file or lump that a tool plays or draws: its bytes read whole,
// and made the MUS score the game's music code made of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "midi/game_conversion.h"
#include "subjects/byte_source.h"

namespace scorevue {

// The file's bytes, up to one past the largest MIDI file read (the reader
// says what is too large); none when they cannot be read.
std::optional<std::vector<std::uint8_t>> midiFileBytes(const ByteSource& bytes);

// The score (or, without one, why no score could be made of the bytes);
// none when the bytes cannot be read.
std::optional<GameScore> midiAsTheGame(const ByteSource& bytes, std::uint32_t ticksPerSecond);

}  // namespace scorevue
