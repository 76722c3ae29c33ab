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
      writing_(writerThreads(kInFlight), kInFlight, [this](Batch& batch) {
        out_.append(batch.text);
        batch.notes.clear();
        spare_.push_back(std::move(batch));
      }) {
  pending_.reserve(kBatch);
}

void RollPicture::begin(std::string_view name, std::uint64_t endTick) {
  writeRollStart(out_, layout_, extent_, name, endTick);
}

void RollPicture::note(const FollowedNote& n) {
  if (!extent_.shows(n)) return;
  // The batch's memory was last touched on a writer's core: asked for ahead
  // of the stores, it comes while the decoding goes on.
  __builtin_prefetch(pending_.data() + std::min(pending_.size() + kPrefetchAhead, kBatch - 1), 1);
  pending_.push_back(n);
  if (pending_.size() == kBatch) submit();
}

// The notes are written in batches on the writers' threads, and the texts
// come out in the order of the notes.
void RollPicture::submit() {
  if (pending_.empty()) return;
  Batch batch;
  if (!spare_.empty()) {
    batch = std::move(spare_.back());
    spare_.pop_back();
  }
  std::swap(batch.notes, pending_);
  pending_.reserve(kBatch);
  submitted_ = true;
  writing_.add([this, batch = std::move(batch)](std::size_t) mutable {
    batch.text.clear();
    batch.text.reserve(batch.notes.size() * 192);
    {
      OutputBuffer out(batch.text);
      for (const FollowedNote& n : batch.notes) rects_.write(out, n);
    }
    return std::move(batch);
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
