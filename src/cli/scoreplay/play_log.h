// One planned subject's register log: made, and written to a file that
// appears only when whole, or to standard output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/scoreplay/play_options.h"
#include "cli/scoreplay/play_plan.h"
#include "cli/scoreplay/play_render.h"
#include "play/render_score.h"
#include "reglog/register_log.h"

namespace scorevue {

// The names a log carries: the score's, its archive's (the file's own
// name, without its folders), this program's, and how it was played.
reglog::LogTags logTags(const PlayItem& item, const play::RenderOptions& options);

PlayOutcome writeLog(const PlayItem& item, reglog::LogFormat format, const PlayOptions& options, const PlaySetup& setup,
                     const play::ScoreOpener& open, const std::vector<std::string>& midiNotes, std::FILE* out);

}  // namespace scorevue
