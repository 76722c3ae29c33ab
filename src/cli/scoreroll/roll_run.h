// A scoreroll run: the arguments, the score to draw (a file, a lump of an
// archive, or standard input), the picture, and the exit status.
#pragma once

#include "cli/common/gnu_tool.h"
#include "cli/scoreroll/roll_arguments.h"
#include "subjects/subject.h"

namespace scorevue {

enum RollStatus : int {
  kDrawn = kToolDone,
  kNothingDrawn = 1,  // --from lies past the end of the score
  kNotDrawn = kToolCouldNotRead,
  kBadUsage = kToolBadUsage,
};

// The picture goes to `streams.out` (without --output), every message to
// `streams.err`.
int runScoreroll(int argc, char** argv, ToolStreams streams = {});
// The run's drawing of a subject already opened, that is no archive, with
// the arguments read (its input left aside).
int drawSubject(const Subject& subject, const RollArguments& arguments, ToolStreams streams);

}  // namespace scorevue
