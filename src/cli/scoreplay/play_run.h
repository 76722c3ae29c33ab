// scoreplay's run: the options read, the scores rendered, the exit status.
#pragma once

#include "cli/common/gnu_tool.h"

namespace scorevue {

enum PlayStatus : int { kRendered = kToolDone, kNotRendered = kToolCouldNotRead, kPlayBadUsage = kToolBadUsage };

int runScoreplay(int argc, char** argv, ToolStreams streams = {});

}  // namespace scorevue
