// Checking one score, read once from its start: the header, the instrument
// list, the events up to the first end of score, and what follows.
#pragma once

#include <optional>

#include "check/score_report.h"
#include "score/score_file.h"

namespace scorevue {

struct CheckSettings {
  std::optional<unsigned> voices;  // the polyphony check's limit, when it is on
};

// Every check's findings, whatever their severity, sorted. A file that is no
// MUS score has the one finding not-mus.
ScoreReport checkScore(ScoreFile& file, const CheckSettings& settings);

}  // namespace scorevue
