// The mends made to the event stream itself: cut-off and stray events
// dropped, values clamped, hanging notes released, the end of score added.
#pragma once

#include <string>
#include <vector>

#include "mend/score_events.h"

namespace scorevue::mend {

// Mends the events in place, adding a note for each kind of mend made.
void mendEvents(EventStream& stream, std::vector<std::string>& notes);

// "1 note", "2 notes".
std::string counted(std::size_t count, const char* one, const char* many);

}  // namespace scorevue::mend
