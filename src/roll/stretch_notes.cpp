// A stretch decoded and followed from its point: from the score's file, or
// from its bytes in memory.
#include "roll/stretch_notes.h"

#include <memory>

#include "score/event_decoder.h"
#include "score/score_file.h"
#include "text/output_buffer.h"

namespace scorevue {
namespace {

// Writes each note shown.
struct NoteWriter {
  OutputBuffer& out;
  const RollExtent& extent;
  const NoteRects& rects;
  void note(const FollowedNote& n) {
    if (extent.shows(n)) rects.write(out, n);
  }
};

}  // namespace

void stretchNotes(ScoreFile& file, std::uint64_t offset, const FollowPoint& from, bool last, std::uint16_t channels,
                  const RollExtent& extent, const NoteRects& rects, OutputBuffer& out) {
  EventDecoder decoder(file, offset, DecodeUntil::EndOfScore);
  NoteWriter writer{out, extent, rects};
  const auto follower = std::make_unique<NoteFollower<NoteWriter>>(writer, channels, from);
  decoder.decode(*follower);
  if (last) follower->finish();
}

void stretchNotes(const std::vector<std::uint8_t>& bytes, const FollowPoint& from, bool last, std::uint16_t channels,
                  const RollExtent& extent, const NoteRects& rects, std::string& text) {
  ScoreFile file(std::make_shared<const std::vector<std::uint8_t>>(bytes));
  OutputBuffer out(text);
  stretchNotes(file, 0, from, last, channels, extent, rects, out);
}

}  // namespace scorevue
