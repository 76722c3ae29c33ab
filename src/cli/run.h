// One run of the tool, from the banner to the exit status.
#pragma once

#include <span>
#include <string_view>

#include "listing/output_buffer.h"

namespace scorevue {

inline constexpr int kNoErrorStream = -1;

// Takes the arguments after the program name; the listing and every message
// go to `out`, the banner and write-failure message to `errorFd` (none when
// kNoErrorStream). Returns the exit status. A run keeps no state behind.
int runScorevue(std::span<const std::string_view> arguments, OutputBuffer& out, int errorFd);

}  // namespace scorevue
