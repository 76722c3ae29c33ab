// A scoreconv run: the options, the plan of outputs, converting the
// subjects on every core, their notes and errors in argument order, and
// the exit status.
#pragma once

#include "cli/common/gnu_tool.h"

namespace scorevue {

enum ConvStatus : int {
  kConverted = 0,     // every subject converted as it is
  kNoted = 1,         // converted, with something dropped or changed
  kNotConverted = 2,  // a subject could not be read, converted or written
  kConvBadUsage = 3,  // an unknown option, or a bad value
};

// The MIDI of `-o -` goes to `streams.out`, every note and error to `streams.err`.
int runScoreconv(int argc, char** argv, ToolStreams streams = {});

}  // namespace scorevue
