// A score rendered for a soundtrack: the file a source port plays in place
// of the chip, looping it as the game loops the score. The one call a
// music pack makes for each file it holds.
#pragma once

#include <string>

#include "cli/scoreplay/play_render.h"
#include "cli/scoreplay_base/play_options.h"
#include "subjects/subject.h"

namespace scorevue {

// Renders `subject` into `path`, in `format`, as --loop-tags does: two
// passes, the loop tags over the second (a smpl chunk in WAV), no tails,
// the tags of `setup`; the file appears whole or not at all (with --force
// it may replace one).
PlayOutcome renderLoopingFile(const Subject& subject, const std::string& path, PlayFormat format,
                              const PlayOptions& options, const PlaySetup& setup);

}  // namespace scorevue
