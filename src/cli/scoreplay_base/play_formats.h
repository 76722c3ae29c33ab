// What the format written asks of a run, once the plan knows it: the
// output's sample rate (Opus is written at 48000 Hz), and the options that
// do not go with it.
#pragma once

#include <cstdint>
#include <string>

#include "cli/scoreplay_base/play_options.h"

namespace scorevue {

// The rate Opus is written at: libsndfile writes no Opus at 44100 Hz, and
// an Opus file's loop positions count 48 kHz frames.
inline constexpr std::uint32_t kOpusRate = 48000;
// The rate of every other format when --sample-rate names none.
inline constexpr std::uint32_t kDefaultRate = 44100;

// --quality when it is not given.
inline constexpr int kDefaultQuality = 6;

// Whether the format's encoder takes --quality.
constexpr bool isLossy(PlayFormat type) { return type == PlayFormat::Ogg || type == PlayFormat::Opus; }

std::uint32_t outputRate(PlayFormat type, const PlayOptions& options);

// Opus's bit rate for a --quality: 32 kbit/s and 16 more a step, 128 at
// the default 6, 192 at 10.
constexpr std::uint32_t opusBitRate(int quality) { return 32000 + 16000 * static_cast<std::uint32_t>(quality); }

// The usage error of options that do not go with the format, or with
// `scores` scores; empty when there is none.
std::string formatUsageError(PlayFormat type, const PlayOptions& options, std::size_t scores);

}  // namespace scorevue
