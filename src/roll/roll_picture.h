// Writes a piano roll as a standalone SVG: the frame's start, then the notes
// of each stretch of the score, then the frame's end. The stretches' notes
// are written on helper threads, and come out in the stretches' order.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "channels/note_follower.h"
#include "jobs/ordered_jobs.h"
#include "roll/note_rects.h"
#include "roll/roll_extent.h"
#include "roll/roll_layout.h"
#include "score/score_file.h"
#include "text/output_buffer.h"

namespace scorevue {

class RollPicture {
 public:
  // `stretches`: how many there are; with one, no thread is worth it.
  RollPicture(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent, std::size_t stretches);

  // The SVG's start: `name` as given, and the playing time of the score.
  void begin(std::string_view name, std::uint64_t endTick);
  // The notes of the next stretch (see stretchNotes); `from` is kept to the end.
  void stretch(std::vector<std::uint8_t> bytes, const FollowPoint& from, bool last, std::uint16_t channels);
  // The notes of a score of one stretch, read from its file, written here.
  void onlyStretch(ScoreFile& file, const FollowPoint& from, std::uint16_t channels);
  // The time axis, the legend and the SVG's end.
  void end();

 private:
  OutputBuffer& out_;
  const RollLayout& layout_;
  const RollExtent& extent_;
  const NoteRects rects_;
  // Texts written out, their memory kept for the next stretches: freeing it
  // on another thread than the one that took it is slow.
  std::mutex spareMutex_;
  std::vector<std::string> spare_;
  OrderedJobs<std::string> writing_;
};

}  // namespace scorevue
