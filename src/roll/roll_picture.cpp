// A piano roll's SVG: the frame, and the notes in batches.
#include "roll/roll_picture.h"

#include <algorithm>
#include <thread>

#include "roll/roll_frame.h"

namespace scorevue {
namespace {

// As many writers as cores, up to one for each batch in flight.
unsigned writerThreads(std::size_t inFlight) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>(cores, inFlight));
}

}  // namespace

RollPicture::RollPicture(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent)
    : out_(out),
      layout_(layout),
      extent_(extent),
      rects_(layout),
      writing_(writerThreads(kInFlight), kInFlight, [this](std::string& text) { out_.append(text); }) {}

void RollPicture::begin(std::string_view name, std::uint64_t endTick) {
  writeRollStart(out_, layout_, extent_, name, endTick);
}

void RollPicture::note(const FollowedNote& n) {
  if (!extent_.shows(n)) return;
  pending_.push_back(n);
  if (pending_.size() == kBatch) submit();
}

// The notes are written in batches on the writers' threads, and the texts
// come out in the order of the notes.
void RollPicture::submit() {
  if (pending_.empty()) return;
  std::vector<FollowedNote> notes = std::move(pending_);
  pending_.clear();
  pending_.reserve(kBatch);
  submitted_ = true;
  writing_.add([this, notes = std::move(notes)](std::size_t) {
    std::string text;
    text.reserve(notes.size() * 192);
    {
      OutputBuffer out(text);
      for (const FollowedNote& n : notes) rects_.write(out, n);
    }
    return text;
  });
}

void RollPicture::end() {
  if (!submitted_) {
    // A score of one batch or less is written here: no thread is worth it.
    for (const FollowedNote& n : pending_) rects_.write(out_, n);
    pending_.clear();
  }
  submit();
  writing_.finish();
  writeRollEnd(out_, layout_, extent_);
}

}  // namespace scorevue
