// A scorecheck run: the options, the subjects, checking them on every core,
// the reports in argument order, and the exit status.
#pragma once

#include "cli/common/gnu_tool.h"

namespace scorevue {

enum CheckStatus : int {
  kNothingFound = 0,  // nothing at or above the severity
  kFound = 1,         // something was
  kUnreadable = 2,    // a FILE could not be read or is not a score
  kBadUsage = 3,      // an unknown option or check name, or a bad number
};

// The reports go to `streams.out`, every message to `streams.err`.
int runScorecheck(int argc, char** argv, ToolStreams streams = {});

}  // namespace scorevue
