// scoreplay's run: the options read, the scores rendered, the exit status.
#pragma once

#include "cli/common/gnu_tool.h"

namespace scorevue {

enum PlayStatus : int {
  kRendered = kToolDone,
  kNothingRendered = 1,  // --from lay past the end of a score's music: nothing was written for it
  kNotRendered = kToolCouldNotRead,
  kPlayBadUsage = kToolBadUsage,
};

int runScoreplay(int argc, char** argv, ToolStreams streams = {});

}  // namespace scorevue
