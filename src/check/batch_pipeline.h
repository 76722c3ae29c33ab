// The helper thread that checks batches of events while the decoder reads
// on: a few buffers go round between the two, full ones one way and empty
// ones back, so the batches are checked in the order they were filled.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace scorevue {

// An event as a batch holds it, none of its values cut off.
struct CheckedEvent {
  std::uint64_t offset;
  std::uint32_t delay;
  std::uint8_t byte, first, second, instrument;
};

class BatchPipeline {
 public:
  using Work = std::function<void(const CheckedEvent*, std::size_t)>;
  // Large batches: the helper seldom waits to be woken, which is slow.
  static constexpr std::size_t kBatch = 16384;
  static constexpr std::size_t kBuffers = 8;

  // Starts the helper, which runs `work` on each batch.
  explicit BatchPipeline(Work work);
  // Waits for the batches handed over, and ends the helper.
  ~BatchPipeline();
  BatchPipeline(const BatchPipeline&) = delete;
  BatchPipeline& operator=(const BatchPipeline&) = delete;

  // A buffer of kBatch events to fill first.
  CheckedEvent* firstBuffer();
  // Hands `count` events of a buffer over, and gives an empty one back
  // (waiting for one when the helper is behind).
  CheckedEvent* handOver(CheckedEvent* full, std::size_t count);
  // Waits until every batch handed over has been checked.
  void drain();

 private:
  void run();

  Work work_;
  std::vector<std::unique_ptr<CheckedEvent[]>> buffers_;
  std::deque<std::pair<CheckedEvent*, std::size_t>> full_;
  std::vector<CheckedEvent*> empty_;
  bool busy_ = false;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread helper_;
};

}  // namespace scorevue
