// A piano roll's SVG: the frame, and the stretches' notes in order.
#include "roll/roll_picture.h"

#include <algorithm>

#include "jobs/job_count.h"
#include "roll/roll_frame.h"
#include "roll/stretch_notes.h"

namespace scorevue {
namespace {

// As many writers as cores; the stretches in hand are two more than the
// writers, so the memory held stays small.
unsigned writerThreads(std::size_t stretches) {
  if (stretches <= 1) return 0;
  return static_cast<unsigned>(std::min<std::size_t>(jobsOrEveryCore(0), stretches));
}

}  // namespace

RollPicture::RollPicture(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent, std::size_t stretches)
    : out_(out),
      layout_(layout),
      extent_(extent),
      rects_(layout),
      writing_(writerThreads(stretches), writerThreads(stretches) + 2, [this](std::string& text) {
        out_.append(text);
        text.clear();
        const std::lock_guard lock(spareMutex_);
        spare_.push_back(std::move(text));
      }) {}

void RollPicture::begin(std::string_view name, std::uint64_t endTick) {
  writeRollStart(out_, layout_, extent_, name, endTick);
}

void RollPicture::stretch(std::vector<std::uint8_t> bytes, const FollowPoint& from, bool last, std::uint16_t channels) {
  writing_.add([this, bytes = std::move(bytes), &from, last, channels](std::size_t) {
    std::string text;
    {
      const std::lock_guard lock(spareMutex_);
      if (!spare_.empty()) {
        text = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    stretchNotes(bytes, from, last, channels, extent_, rects_, text);
    return text;
  });
}

void RollPicture::onlyStretch(ScoreFile& file, const FollowPoint& from, std::uint16_t channels) {
  stretchNotes(file, from.offset, from, true, channels, extent_, rects_, out_);
}

void RollPicture::end() {
  writing_.finish();
  writeRollEnd(out_, layout_, extent_);
}

}  // namespace scorevue
