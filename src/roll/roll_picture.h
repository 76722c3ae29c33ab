// Writes a piano roll as a standalone SVG: the frame's start, then each note
// as it is handed over, then the frame's end. A long roll's note texts are
// written in batches on helper threads, and come out in the notes' order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/ordered_jobs.h"
#include "roll/note_rects.h"
#include "roll/roll_extent.h"
#include "roll/roll_layout.h"
#include "text/output_buffer.h"

namespace scorevue {

class RollPicture {
 public:
  RollPicture(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent);

  // The SVG's start: `name` as given, and the playing time of the score.
  void begin(std::string_view name, std::uint64_t endTick);
  // One note rectangle, with its title; notes outside the stretch are left out.
  void note(const FollowedNote& n);
  // The time axis, the legend and the SVG's end.
  void end();

 private:
  // A batch of notes and, once written, their text; kept after it is
  // written out, so that its memory serves the next.
  struct Batch {
    std::vector<FollowedNote> notes;
    std::string text;
  };

  void submit();

  static constexpr std::size_t kBatch = 4096;
  static constexpr std::size_t kInFlight = 10;       // batches: the memory held stays small
  static constexpr std::size_t kPrefetchAhead = 24;  // notes

  OutputBuffer& out_;
  const RollLayout& layout_;
  const RollExtent& extent_;
  const NoteRects rects_;
  std::vector<FollowedNote> pending_;
  bool submitted_ = false;
  std::vector<Batch> spare_;
  OrderedJobs<Batch> writing_;
};

}  // namespace scorevue
