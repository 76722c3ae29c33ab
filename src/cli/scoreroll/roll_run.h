// A scoreroll run: the arguments, the score to draw (a file, a lump of an
// archive, or standard input), the picture, and the exit status.
#pragma once

#include "cli/common/gnu_tool.h"

namespace scorevue {

// The picture goes to `streams.out` (without --output), every message to
// `streams.err`.
int runScoreroll(int argc, char** argv, ToolStreams streams = {});

}  // namespace scorevue
