// A scoreroll run: the arguments, the score to draw (a file, a lump of an
// archive, or standard input), the picture, and the exit status.
#pragma once

namespace scorevue {

int runScoreroll(int argc, char** argv);

}  // namespace scorevue
