// The MIDI lumps of a run over whole archives that are written as nothing:
// without -t, a MIDI lump is left as it was, and the archive's note says
// how many were.
#pragma once

#include <string>
#include <vector>

#include "cli/common/output_plan.h"
#include "cli/scoreconv/conv_plan.h"

namespace scorevue {

// Takes out the MIDI lumps that no FILE names by themselves, with, in the
// place of each archive's last, a note of how many it held.
void leaveArchiveMidiLumps(FoundItems<PlannedItem>& found, const std::vector<std::string>& files);

}  // namespace scorevue
