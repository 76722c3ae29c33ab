// Drawing a score as a piano roll, in two passes over the score: the first
// finds what the picture holds and marks points along the score, the second
// draws the notes of the stretches between the points on helper threads.
// Memory stays small whatever the length of the score: a point (about a
// kilobyte) for each stretch, and a few stretches in hand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "channels/note_follower.h"
#include "roll/roll_extent.h"
#include "roll/roll_options.h"
#include "score/score_file.h"
#include "text/output_buffer.h"

namespace scorevue {

// Opens the score afresh, at its start, for each pass.
using ScoreOpener = std::function<std::unique_ptr<ScoreFile>()>;

// What the first pass found: what the picture holds, where the score ends,
// and the points the stretches begin at.
struct RollPlan {
  RollExtent extent;
  std::vector<FollowPoint> points;
  std::uint64_t endTick = 0;
  std::uint64_t stopOffset = 0;
};

// None when the score has no MUS header.
std::optional<RollPlan> planRoll(const ScoreOpener& open, const RollOptions& options);

// Whether --from lies past the end of the score: there is nothing to draw.
bool fromPastTheEnd(const RollPlan& plan, const RollOptions& options);

// The second pass: the picture of what was planned.
void drawPlannedRoll(const ScoreOpener& open, std::string_view name, const RollOptions& options, const RollPlan& plan,
                     OutputBuffer& out);

// Both passes. Whether the score has a MUS header (else nothing is written).
bool drawRoll(const ScoreOpener& open, std::string_view name, const RollOptions& options, OutputBuffer& out);

}  // namespace scorevue
