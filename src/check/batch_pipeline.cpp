// Handing batches of events between the decoder's thread and the helper.
#include "check/batch_pipeline.h"

#include <chrono>

namespace scorevue {
namespace {

// How long a side spins before it sleeps: about the time the helper takes
// to check a batch, so that a side which waits a batch's time does not
// sleep, and a side which waits longer (the other one descheduled, say)
// does not burn its core.
constexpr std::chrono::microseconds kSpinTime{200};

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

BatchPipeline::BatchPipeline(Work work) : work_(std::move(work)) {
  for (auto& buffer : buffers_) buffer = std::make_unique<CheckedEvent[]>(kBatch);
  helper_ = std::thread([this] { run(); });
}

BatchPipeline::~BatchPipeline() {
  stopping_.store(true);
  wake();
  helper_.join();
}

template <class Ready>
void BatchPipeline::waitUntil(Ready ready) {
  if (ready()) return;
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (unsigned spins = 1;; ++spins) {
    pause();
    if (ready()) return;
    if (spins % 64 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  // A waker that does not see this sleeper made `ready` hold before the
  // sleeper counted itself, so the check under the lock sees it.
  std::unique_lock lock(mutex_);
  sleepers_.fetch_add(1);
  woken_.wait(lock, ready);
  sleepers_.fetch_sub(1);
}

void BatchPipeline::wake() {
  if (sleepers_.load() == 0) return;
  { const std::lock_guard lock(mutex_); }
  woken_.notify_all();
}

CheckedEvent* BatchPipeline::handOver(std::size_t count) {
  counts_[handedHere_ % kBuffers] = count;
  handed_.store(++handedHere_);
  wake();
  // The next buffer is free once the batch that used it last was checked.
  waitUntil([this] { return handedHere_ - checked_.load() < kBuffers; });
  return buffers_[handedHere_ % kBuffers].get();
}

void BatchPipeline::drain() {
  waitUntil([this] { return checked_.load() == handedHere_; });
}

void BatchPipeline::run() {
  for (std::uint64_t next = 0;; ++next) {
    waitUntil([&] { return handed_.load() > next || stopping_.load(); });
    if (handed_.load() == next) return;  // stopping, and nothing left
    const std::size_t at = next % kBuffers;
    work_(buffers_[at].get(), counts_[at]);
    checked_.store(next + 1);
    wake();
  }
}

}  // namespace scorevue
