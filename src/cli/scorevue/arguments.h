// The command line: switches, the file name and the syntax text.
#pragma once

#include <span>
#include <string_view>

#include "cli/scorevue/run_options.h"
#include "text/output_buffer.h"

namespace scorevue {

// Takes the text of one switch after its switch character; false when the
// switch is rejected.
bool applyOption(std::string_view text, RunOptions& options);

// Fills `options` from the arguments after the program name. Returns 0 to go
// on, or the exit status to stop with after printing its message.
int parseArguments(std::span<const std::string_view> arguments, RunOptions& options, OutputBuffer& out);

}  // namespace scorevue
