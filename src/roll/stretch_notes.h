// The SVG text of the notes of one stretch of a score, followed on their
// own from the point where the stretch starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channels/note_follower.h"
#include "roll/note_rects.h"
#include "roll/roll_extent.h"
#include "score/score_file.h"
#include "text/output_buffer.h"

namespace scorevue {

// `file` read from `offset`, the point's event, to its end or the end of
// score; `last`: the stretch runs to there, where the notes still sounding
// hang. The notes ending in the stretch and shown are written, in the order
// they end.
void stretchNotes(ScoreFile& file, std::uint64_t offset, const FollowPoint& from, bool last, std::uint16_t channels,
                  const RollExtent& extent, const NoteRects& rects, OutputBuffer& out);
// The same from `bytes`, the score's bytes from the point's event to the
// next point's (or to the end of score), appended to `text`; safe to run on
// several threads at once.
void stretchNotes(const std::vector<std::uint8_t>& bytes, const FollowPoint& from, bool last, std::uint16_t channels,
                  const RollExtent& extent, const NoteRects& rects, std::string& text);

}  // namespace scorevue
