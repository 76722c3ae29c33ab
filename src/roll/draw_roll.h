// Drawing a score as a piano roll, in two passes over the score: the first
// finds what the picture holds and marks points along the score, the second
// draws the notes of the stretches between the points on helper threads.
// Memory stays small whatever the length of the score: a point (about a
// kilobyte) for each stretch, and a few stretches in hand.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "roll/roll_options.h"
#include "score/score_file.h"
#include "text/output_buffer.h"

namespace scorevue {

// Opens the score afresh, at its start, for each pass.
using ScoreOpener = std::function<std::unique_ptr<ScoreFile>()>;

// Whether the score has a MUS header (else nothing is written).
bool drawRoll(const ScoreOpener& open, std::string_view name, const RollOptions& options, OutputBuffer& out);

}  // namespace scorevue
