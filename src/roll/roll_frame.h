// The SVG of a piano roll around its notes: the start (the style, the title
// and the rows with their labels) and the end (the time axis and the legend).
#pragma once

#include <cstdint>
#include <string_view>

#include "roll/roll_extent.h"
#include "roll/roll_layout.h"
#include "text/output_buffer.h"

namespace scorevue {

// Up to the notes: `name` as given, and the playing time of the score.
void writeRollStart(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent, std::string_view name,
                    std::uint64_t endTick);
// After the notes, to the SVG's end.
void writeRollEnd(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent);

}  // namespace scorevue
