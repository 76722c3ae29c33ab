// Handing batches of events between the decoder's thread and the helper.
#include "check/batch_pipeline.h"

namespace scorevue {

BatchPipeline::BatchPipeline(Work work) : work_(std::move(work)) {
  for (std::size_t i = 0; i < kBuffers; ++i) {
    buffers_.push_back(std::make_unique<CheckedEvent[]>(kBatch));
    empty_.push_back(buffers_.back().get());
  }
  helper_ = std::thread([this] { run(); });
}

BatchPipeline::~BatchPipeline() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

CheckedEvent* BatchPipeline::firstBuffer() {
  const std::lock_guard lock(mutex_);
  CheckedEvent* buffer = empty_.back();
  empty_.pop_back();
  return buffer;
}

CheckedEvent* BatchPipeline::handOver(CheckedEvent* full, std::size_t count) {
  std::unique_lock lock(mutex_);
  full_.emplace_back(full, count);
  changed_.notify_all();
  changed_.wait(lock, [this] { return !empty_.empty(); });
  CheckedEvent* buffer = empty_.back();
  empty_.pop_back();
  return buffer;
}

void BatchPipeline::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return full_.empty() && !busy_; });
}

void BatchPipeline::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return !full_.empty() || stopping_; });
    if (full_.empty()) return;  // stopping, and nothing left
    const auto [events, count] = full_.front();
    full_.pop_front();
    busy_ = true;
    lock.unlock();
    work_(events, count);
    lock.lock();
    busy_ = false;
    empty_.push_back(events);
    changed_.notify_all();
  }
}

}  // namespace scorevue
