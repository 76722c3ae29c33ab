// The helper thread that checks batches of events while the decoder reads
// on: a ring of buffers goes round between the two, each filled by the
// decoder's thread and then checked by the helper, in the order filled.
// A side that must wait for the other first spins a little, since the
// other is seldom far behind, and only then sleeps.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
  static constexpr std::size_t kBatch = 16384;
  static constexpr std::size_t kBuffers = 8;

  // Starts the helper, which runs `work` on each batch.
  explicit BatchPipeline(Work work);
  // Waits for the batches handed over, and ends the helper.
  ~BatchPipeline();
  BatchPipeline(const BatchPipeline&) = delete;
  BatchPipeline& operator=(const BatchPipeline&) = delete;

  // A buffer of kBatch events to fill first.
  CheckedEvent* firstBuffer() { return buffers_[0].get(); }
  // Hands `count` events of the buffer last given over, and gives the next
  // one to fill (waiting for it while the helper is behind).
  CheckedEvent* handOver(std::size_t count);
  // Waits until every batch handed over has been checked.
  void drain();

 private:
  void run();
  // Waits until `ready` holds, which the other side makes so and then wakes.
  template <class Ready>
  void waitUntil(Ready ready);
  void wake();

  Work work_;
  std::array<std::unique_ptr<CheckedEvent[]>, kBuffers> buffers_;
  std::array<std::size_t, kBuffers> counts_{};
  std::uint64_t handedHere_ = 0;  // the decoder's thread's own count of handed
  // How many batches were handed over, and how many checked; each on a
  // cache line of its own, as each side writes one.
  alignas(64) std::atomic<std::uint64_t> handed_{0};
  alignas(64) std::atomic<std::uint64_t> checked_{0};
  alignas(64) std::atomic<bool> stopping_{false};
  std::atomic<unsigned> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable woken_;
  std::thread helper_;
};

}  // namespace scorevue
