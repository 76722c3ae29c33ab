// The sound output: a ring of 16-bit frames between the caller and SDL's
// callback. The callback waits a little for frames that are late, so that
// a render slower than it should be is heard late, not with gaps; what it
// still lacks, and everything while paused or draining, is silence.
#include "speaker/sdl_speaker.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace scorevue {
namespace {

// Half a second of frames is buffered ahead.
constexpr std::uint32_t kBufferedDivisor = 2;
// Frames SDL asks for at a time.
constexpr std::uint16_t kDeviceFrames = 1024;
// How long the callback waits for late frames.
constexpr std::chrono::milliseconds kLateWait{500};

// As libsndfile makes a 16-bit sample of a float when it clips: rounded
// to 32 bits, held to their range, of which the top 16 are kept (so a
// little below a step rounds up to it, else it is rounded down).
std::int16_t sixteenBits(float x) {
  const float scaled = x * 2147483648.0f;
  if (scaled >= 2147483647.0f) return 32767;
  if (scaled <= -2147483648.0f) return -32768;
  return static_cast<std::int16_t>(std::lrintf(scaled) >> 16);
}

}  // namespace

std::unique_ptr<Speaker> Speaker::open(std::uint32_t rate, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Speaker> speaker(new Speaker);
  speaker->ring_.assign(static_cast<std::size_t>(rate / kBufferedDivisor + kDeviceFrames) * 2, 0);
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(rate);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kDeviceFrames;
  wanted.callback = &Speaker::fill;
  wanted.userdata = speaker.get();
  SDL_AudioSpec got{};
  speaker->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (speaker->device_ == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(speaker->device_, 0);
  return speaker;
}

Speaker::~Speaker() {
  cancel();
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Speaker::fill(void* self, std::uint8_t* stream, int length) {
  static_cast<Speaker*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                    static_cast<std::size_t>(length) / (2 * sizeof(std::int16_t)));
}

void Speaker::fill(std::int16_t* out, std::size_t frames) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, kLateWait, [&] { return count_ >= frames || draining_ || cancelled_; });
  const std::size_t size = ring_.size() / 2;
  const std::size_t taken = cancelled_ ? 0 : std::min(frames, count_);
  for (std::size_t i = 0; i < taken; ++i) {
    const std::size_t at = (head_ + i) % size;
    out[2 * i] = ring_[2 * at];
    out[2 * i + 1] = ring_[2 * at + 1];
  }
  std::fill(out + 2 * taken, out + 2 * frames, std::int16_t{0});
  head_ = (head_ + taken) % size;
  count_ -= taken;
  played_ += taken;
  lock.unlock();
  changed_.notify_all();
}

bool Speaker::write(std::span<const float> stereo) {
  const std::size_t size = ring_.size() / 2;
  for (std::size_t done = 0; done < stereo.size() / 2;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ < size || cancelled_; });
    if (cancelled_) return false;
    const std::size_t room = std::min(size - count_, stereo.size() / 2 - done);
    for (std::size_t i = 0; i < room; ++i) {
      const std::size_t at = (head_ + count_ + i) % size;
      ring_[2 * at] = sixteenBits(stereo[2 * (done + i)]);
      ring_[2 * at + 1] = sixteenBits(stereo[2 * (done + i) + 1]);
    }
    count_ += room;
    done += room;
    lock.unlock();
    changed_.notify_all();
  }
  return true;
}

void Speaker::drain() {
  std::unique_lock lock(mutex_);
  draining_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return count_ == 0 || cancelled_; });
}

void Speaker::pause(bool paused) { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }

void Speaker::cancel() {
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

void Speaker::restart() {
  const std::lock_guard lock(mutex_);
  head_ = count_ = 0;
  played_ = 0;
  draining_ = cancelled_ = false;
}

std::uint64_t Speaker::played() {
  const std::lock_guard lock(mutex_);
  return played_;
}

}  // namespace scorevue
