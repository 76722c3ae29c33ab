// One run of the tool, from the banner to the exit status.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "listing/event_lines.h"
#include "listing/output_buffer.h"

namespace scorevue {

inline constexpr int kNoErrorStream = -1;

// Takes the arguments after the program name; the listing and every message
// go to `out`, the banner and write-failure message to `errorFd` (none when
// kNoErrorStream). Returns the exit status. A run keeps no state behind.
// The fuzzer sets `linesBeforeKeeping` to 0 to check kept event lines on
// short scores (see listEvents).
int runScorevue(std::span<const std::string_view> arguments, OutputBuffer& out, int errorFd,
                std::uint64_t linesBeforeKeeping = kLinesBeforeKeeping);

}  // namespace scorevue
