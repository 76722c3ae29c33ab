// A tick count of any size as milliseconds and as the text "m:ss.mmm".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/output_buffer.h"

namespace scorevue {

// The milliseconds, rounded down, at `ticksPerSecond` (> 0): in two steps,
// so that ticks x 1000 does not overflow first; milliseconds past 64 bits
// wrap.
constexpr std::uint64_t tickMilliseconds(std::uint64_t ticks, std::uint64_t ticksPerSecond) {
  return ticks / ticksPerSecond * 1000 + ticks % ticksPerSecond * 1000 / ticksPerSecond;
}

// The most bytes writeMillisecondsTime writes: 20 digits of minutes, then
// ":ss.mmm".
inline constexpr std::size_t kMaxTimeText = 27;

// Writes "m:ss.mmm" (minutes without leading zeros, as many as there are)
// at `at`, which has room for kMaxTimeText bytes; returns the end.
char* writeMillisecondsTime(char* at, std::uint64_t milliseconds);

// Appends "m:ss.mmm" for the ticks at `ticksPerSecond` (> 0).
void appendTickTime(OutputBuffer& out, std::uint64_t ticks, std::uint64_t ticksPerSecond);
void appendTickTime(std::string& out, std::uint64_t ticks, std::uint64_t ticksPerSecond);

}  // namespace scorevue
