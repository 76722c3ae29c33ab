// What a scoreplay run does with each FILE: the subjects in argument and
// archive order, each with the sound file it is written to, or the error
// that keeps it from being rendered; and the messages of what held no
// score. Planned before any rendering, so that what is written, and what
// is refused, is the same whatever the number of jobs.
#pragma once

#include <string>
#include <vector>

#include "cli/common/output_plan.h"
#include "cli/scoreplay_base/play_options.h"

namespace scorevue {

struct PlayItem : OutputItem {
  PlayFormat type = PlayFormat::Wav;
};

struct PlayPlan {
  std::vector<PlayItem> items;        // in argument order, an archive's in its order
  PlayFormat type = PlayFormat::Wav;  // of every output
  // Not empty: -o is refused, or options do not go with the format or the
  // scores; nothing is written, and the run is a usage error.
  std::string usageError;
};

PlayPlan planPlaying(const PlayOptions& options);

}  // namespace scorevue
