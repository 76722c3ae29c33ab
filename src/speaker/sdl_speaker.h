// The machine's sound output, through SDL2: the caller hands over stereo
// frames, SDL's audio thread plays them from a short buffer. Each float
// sample becomes 16 bits as libsndfile makes it in the sound files, so
// what is played is what a WAV file of the same render holds, sample for
// sample.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace scorevue {

class Speaker {
 public:
  // The sound output opened at `rate`, or none with SDL's words in `error`.
  static std::unique_ptr<Speaker> open(std::uint32_t rate, std::string& error);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Hands over frames, waiting while the buffer is full; false once
  // cancel() was called.
  bool write(std::span<const float> stereo);
  // Waits until every frame handed over has been played (or cancel()).
  void drain();
  // Stops playing for now, and plays on.
  void pause(bool paused);
  // Drops what is not yet played; write() and drain() return at once until restart().
  void cancel();
  // Ready for the next score: nothing buffered, nothing played.
  void restart();
  // Frames played since the last restart().
  std::uint64_t played();

 private:
  Speaker() = default;
  static void fill(void* self, std::uint8_t* stream, int length);
  void fill(std::int16_t* out, std::size_t frames);

  std::uint32_t device_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::int16_t> ring_;  // interleaved stereo
  std::size_t head_ = 0;            // the next frame to play
  std::size_t count_ = 0;           // frames buffered
  std::uint64_t played_ = 0;
  bool draining_ = false;
  bool cancelled_ = false;
};

}  // namespace scorevue
