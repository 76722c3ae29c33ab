// The synthesizer's frames on their way out: resampled to the output rate
// where the synthesizer has its own, faded out at the end of the music,
// and handed to the sink in order. That work runs on a thread of its own,
// beside the synthesizer's, taking the frames in blocks through a short
// queue: the output is the same, in less time. Or, when asked, on the
// caller's thread as each block fills: the same output again, without a
// thread to start (worth it for many short renderings).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "timeline/frame_sink.h"

namespace scorevue::resample {
class Resampler;
}

namespace scorevue::play {

class OutputStage {
 public:
  // `ownThread`: whether the work runs on a thread of its own.
  OutputStage(double synthRate, std::uint32_t outputRate, FrameSink& sink, bool ownThread = true);
  ~OutputStage();
  OutputStage(const OutputStage&) = delete;
  OutputStage& operator=(const OutputStage&) = delete;

  // Why the stage cannot work (the resampler would not start); empty when it can.
  const std::string& error() const { return error_; }

  // Before the first frames: the first `frames` output frames are dropped
  // (they lie before the start), and the output fades from full level at
  // `start` to nothing at `end` (output frames), nothing after `end` written.
  void skip(std::uint64_t frames) { skip_ = frames; }
  void fadeOut(std::uint64_t start, std::uint64_t end);
  // The output ends at `end` output frames exactly, unfaded: what comes
  // after is dropped, and silence makes up what falls short.
  void endAt(std::uint64_t end) { end_ = end; }

  // Stereo frames at the synthesizer's rate, copied; waits while the queue is full.
  void push(std::span<const float> frames);
  // Waits until every full block handed on so far is in the sink: then the
  // sink holds what the stage on the caller's thread would have written.
  void settle();
  // Every frame out, the resampler's last ones too; the writing thread ends.
  // Once: later calls do nothing.
  void finish();

  // Output frames written, once finished.
  std::uint64_t written() const { return written_; }
  // Whether the sink refused frames (at any time: the synthesizer can stop).
  bool failed() const { return failed_.load(std::memory_order_relaxed); }

 private:
  static constexpr std::size_t kBlockFrames = 4096;
  static constexpr std::size_t kQueuedBlocks = 4;

  void hand(std::vector<float> block);         // to the writing thread, or written here without one
  void write();                                // the writing thread's loop
  void writeBlock(std::vector<float>& block);  // the fade may change it
  void writeLast();                            // what the resampler holds back
  void deliver(std::span<float> frames);

  FrameSink& sink_;
  std::unique_ptr<resample::Resampler> resampler_;
  std::string error_;
  std::uint64_t skip_ = 0;
  std::optional<std::uint64_t> fadeStart_;
  std::optional<std::uint64_t> end_;  // of a fade, or of the output

  std::vector<float> filling_;  // the block being filled, on the synthesizer's side
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<float>> queue_;
  std::vector<std::vector<float>> spare_;  // blocks written, to be filled again
  bool ended_ = false;
  bool writing_ = false;  // the writing thread has a block out of the queue
  bool ownThread_;
  bool finished_ = false;
  std::thread writer_;

  // The writing thread's own.
  std::vector<float> resampled_;
  std::uint64_t written_ = 0;
  std::atomic<bool> failed_ = false;
};

}  // namespace scorevue::play
