// What a rendered subject's report holds: its outcome (made with its
// notes, nothing to make, or the error), and the note of a channel that
// the score's header does not name.
#pragma once

#include <string>

#include "cli/common/item_report.h"
#include "timeline/render_score.h"

namespace scorevue {

using PlayOutcome = ItemReport;

// What is said of a score with an event on a channel its header does not
// name, when that plays as percussion: "channel 3 is outside the header's 2
// primary channels and plays as percussion, ...".
std::string outsideChannelNote(const play::OutsideChannel& outside);

}  // namespace scorevue
