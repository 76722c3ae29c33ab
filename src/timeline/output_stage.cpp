// Resampling, the fade and the sink's writes, on the writing thread or the caller's.
#include "timeline/output_stage.h"

#include <algorithm>

#include "resample/resampler.h"

namespace scorevue::play {

// Gathers pushed samples into fixed blocks, then resamples, trims, fades and writes each one,
// either on the caller's thread or through a bounded queue to a writing thread. The mutex guards
// the queue, the spare blocks and the two state flags; the skip, fade and end settings are read
// without it, so they must be set before the first push. Finishing sends the partial block and the
// resampler's remainder, and only then is the written count settled.
OutputStage::OutputStage(double synthRate, std::uint32_t outputRate, FrameSink& sink, bool ownThread)
    : sink_(sink), ownThread_(ownThread) {
  if (synthRate != static_cast<double>(outputRate)) {
    resampler_ = std::make_unique<resample::Resampler>(synthRate, static_cast<double>(outputRate));
    if (!resampler_->ok()) {
      error_ = resampler_->error();
      return;
    }
  }
  filling_.reserve(2 * kBlockFrames);
  if (ownThread_) writer_ = std::thread([this] { write(); });
}

OutputStage::~OutputStage() { finish(); }

void OutputStage::fadeOut(std::uint64_t start, std::uint64_t end) {
  fadeStart_ = std::min(start, end);
  end_ = end;
}

void OutputStage::push(std::span<const float> frames) {
  while (!frames.empty()) {
    const std::size_t room = 2 * kBlockFrames - filling_.size();
    const std::size_t taken = std::min(room, frames.size());
    filling_.insert(filling_.end(), frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(taken));
    frames = frames.subspan(taken);
    if (filling_.size() == 2 * kBlockFrames) hand(std::move(filling_));
  }
}

void OutputStage::hand(std::vector<float> block) {
  if (!ownThread_) {
    writeBlock(block);
    filling_ = std::move(block);
    filling_.clear();
    return;
  }
  std::unique_lock lock(mutex_);
  // A full queue holds the synthesizer back, which bounds the memory in use.
  changed_.wait(lock, [this] { return queue_.size() < kQueuedBlocks; });
  queue_.push_back(std::move(block));
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  filling_.clear();
  filling_.reserve(2 * kBlockFrames);
  lock.unlock();
  changed_.notify_all();
}

void OutputStage::settle() {
  if (!ownThread_ || finished_) return;
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: write() takes a block out before the sink has it.
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void OutputStage::finish() {
  // After a resampler error no thread was started, so there is none to join.
  if (finished_ || !error_.empty()) return;
  finished_ = true;
  if (!filling_.empty()) hand(std::move(filling_));
  if (ownThread_) {
    {
      const std::lock_guard lock(mutex_);
      // Set under the lock, so the writer cannot miss it between testing its condition and going
      // to sleep.
      ended_ = true;
    }
    changed_.notify_all();
    writer_.join();
  } else {
    writeLast();
  }
  // Up to the end asked for, silence where the music stopped short of it.
  if (end_ && !fadeStart_ && written_ < *end_) {
    std::vector<float> silence(2 * kBlockFrames, 0.0f);
    while (written_ < *end_ && !failed()) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(*end_ - written_, kBlockFrames));
      deliver(std::span(silence).first(2 * count));
    }
  }
}

void OutputStage::write() {
  while (true) {
    std::vector<float> block;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || ended_; });
      // Tested by the queue, not by ended_, so blocks still waiting at the end are written first.
      if (queue_.empty()) break;
      block = std::move(queue_.front());
      queue_.pop_front();
      writing_ = true;
    }
    changed_.notify_all();
    writeBlock(block);
    {
      const std::lock_guard lock(mutex_);
      spare_.push_back(std::move(block));
      writing_ = false;
    }
    changed_.notify_all();
  }
  writeLast();
}

void OutputStage::writeBlock(std::vector<float>& block) {
  if (resampler_) {
    resampled_.clear();
    resampler_->process(block, resampled_);
    deliver(resampled_);
  } else {
    deliver(block);
  }
}

void OutputStage::writeLast() {
  if (resampler_) {
    resampled_.clear();
    resampler_->finish(resampled_);
    deliver(resampled_);
  }
}

void OutputStage::deliver(std::span<float> frames) {
  if (skip_ > 0) {
    // Skipped frames never count as written, so the fade and the end are measured after them. A
    // skip of 5000 drops a whole block of 4096, then 904 frames.
    const auto dropped = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, frames.size() / 2));
    skip_ -= dropped;
    frames = frames.subspan(2 * dropped);
  }
  std::size_t count = frames.size() / 2;
  // With the end at 1000 and 900 written, 100 frames remain; the inner minimum keeps the unsigned
  // difference from wrapping.
  if (end_) count = static_cast<std::size_t>(std::min<std::uint64_t>(count, *end_ - std::min(*end_, written_)));
  if (fadeStart_) {
    const double length = static_cast<double>(*end_ - *fadeStart_);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t at = written_ + i;
      if (at < *fadeStart_) continue;
      // For a fade from 1000 to 2000, frame 1500 gets 0.5. Equal bounds never divide by zero, as
      // no frame at or past the end gets here.
      const auto gain = static_cast<float>(static_cast<double>(*end_ - at) / length);
      frames[2 * i] *= gain;
      frames[2 * i + 1] *= gain;
    }
  }
  // After a failure blocks are still taken and discarded, so a waiting push is released.
  if (count == 0 || failed()) return;
  if (!sink_.write(frames.first(2 * count))) failed_.store(true, std::memory_order_relaxed);
  written_ += count;
}

}  // namespace scorevue::play
