// A piano roll's SVG: the frame, and the notes in batches.
#include "roll/roll_picture.h"

#include <memory>

#include "roll/roll_frame.h"

namespace scorevue {

RollPicture::RollPicture(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent)
    : out_(out), layout_(layout), extent_(extent), rects_(layout) {}

void RollPicture::begin(std::string_view name, std::uint64_t endTick) {
  writeRollStart(out_, layout_, extent_, name, endTick);
}

void RollPicture::note(const FollowedNote& n) {
  if (!extent_.shows(n)) return;
  pending_.push_back(n);
  if (pending_.size() == kBatch) submit();
}

// The notes are written in batches, each on a thread of its own, and the
// texts come out in the order of the notes.
void RollPicture::submit() {
  if (pending_.empty()) return;
  auto notes = std::make_shared<std::vector<FollowedNote>>(std::move(pending_));
  pending_.clear();
  pending_.reserve(kBatch);
  writing_.push_back(std::async(std::launch::async, [this, notes] {
    std::string text;
    text.reserve(notes->size() * 192);
    {
      OutputBuffer out(text);
      for (const FollowedNote& n : *notes) rects_.write(out, n);
    }
    return text;
  }));
  while (writing_.size() > kInFlight) writeOldest();
}

void RollPicture::writeOldest() {
  out_.append(writing_.front().get());
  writing_.pop_front();
}

void RollPicture::end() {
  if (writing_.empty()) {
    // A score of one batch or less is written here: no thread is worth it.
    for (const FollowedNote& n : pending_) rects_.write(out_, n);
    pending_.clear();
  }
  submit();
  while (!writing_.empty()) writeOldest();
  writeRollEnd(out_, layout_, extent_);
}

}  // namespace scorevue
