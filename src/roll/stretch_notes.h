// The SVG text of the notes of one stretch of a score, followed on their
// own from the point where the stretch starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channels/note_follower.h"
#include "roll/note_rects.h"
#include "roll/roll_extent.h"

namespace scorevue {

// `bytes`: the score's bytes from the point's event to the next point's (or
// to the end of score); `last`: the stretch runs to the end, where the notes
// still sounding hang. The notes ending in the stretch and shown are
// appended to `text`, in the order they end.
void stretchNotes(const std::vector<std::uint8_t>& bytes, const FollowPoint& from, bool last, std::uint16_t channels,
                  const RollExtent& extent, const NoteRects& rects, std::string& text);

}  // namespace scorevue
