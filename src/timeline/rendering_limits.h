// The limits every rendering keeps, and what it says of them: a loop cut
// at the longest a loop is played, the whole rendering cut at its
// longest, nothing to render when --from lies past the music, and a sink
// that refused the frames.
#pragma once

#include <cstdint>
#include <string>

#include "timeline/output_stage.h"
#include "timeline/render_options.h"
#include "timeline/rendering.h"

namespace scorevue::play {

// A time as the notes give it, "1:02.300".
std::string timeText(std::uint64_t milliseconds);

// Says that each loop was cut at its longest.
void noteLoopCut(const RenderOptions& options, Rendering& rendering);

// Keeps the music's `end` within the longest rendering, which ends at
// `longestEnd` (both in the clock's units), saying so when it is cut.
// False when the stretch asked for starts at `from`, past the end: the
// rendering is then whole, with nothing in it, and says why.
__extension__ bool settleEnd(unsigned __int128& end, unsigned __int128 from, unsigned __int128 longestEnd,
                             const RenderOptions& options, Rendering& rendering);

// The rendering made whole once every frame is out, or failed where the
// sink refused them.
void finishRendering(const OutputStage& stage, Rendering& rendering);

}  // namespace scorevue::play
