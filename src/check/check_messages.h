// The message of each finding, made from its check and its numbers.
#pragma once

#include <cstdint>
#include <string>

#include "check/score_report.h"

namespace scorevue {

// What the numbers of a finding mean, check by check.
namespace finding {
// not-mus: why.
inline constexpr std::uint64_t kTooShort = 0, kNoMagic = 1;
// score-start: values {start, where, list end}.
inline constexpr std::uint64_t kInHeader = 0, kInList = 1, kInCutList = 2, kPastEnd = 3;
// cut-off: values {what, event byte or instrument count}.
inline constexpr std::uint64_t kCutList = 0, kCutEvent = 1, kCutDelay = 2;
// hanging-note: values {channel, note, kEndOfScore or kEndOfTheFile}.
inline constexpr std::uint64_t kEndOfScore = 0, kEndOfTheFile = 1;
// channel-count: values {channel, primary count, secondary count}.
// value-range: values {kVolume or the controller number, the first value}.
inline constexpr std::uint64_t kVolume = 256;
}  // namespace finding

std::string findingMessage(const Finding& finding);

}  // namespace scorevue
