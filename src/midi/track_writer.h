// The track's bytes as they are made: delta times, running status, and the
// meta events, gathered in a large buffer that is handed to the sink whole.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "midi/midi_numbers.h"
#include "midi/mus_to_midi.h"

namespace scorevue::midi {

class TrackWriter {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit TrackWriter(MidiSink& sink) : sink_(sink), buffer_(std::make_unique<std::uint8_t[]>(kBufferSize + kSlack)) {}
  TrackWriter(const TrackWriter&) = delete;
  TrackWriter& operator=(const TrackWriter&) = delete;

  // Bytes outside the track (the chunks' heads), as they are.
  void raw(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) put(b);
  }

  // Time passes before the next event.
  void wait(std::uint64_t ticks) { pending_ += ticks; }

  // A channel message of one or two data bytes, its status left out where
  // the one before had the same.
  void message(std::uint8_t status, std::uint8_t first) {
    room();
    delta();
    if (status != running_) put(status);
    running_ = status;
    put(first);
  }
  void message(std::uint8_t status, std::uint8_t first, std::uint8_t second) {
    message(status, first);
    put(second);
  }

  // A meta event with its text; it ends running status.
  void meta(std::uint8_t type, std::string_view text = {}) {
    room();
    delta();
    put(kMeta);
    put(type);
    variableLength(text.size());
    for (const char c : text) put(static_cast<std::uint8_t>(c));
    running_ = 0;
  }

  // The bytes of the track so far (from its first event).
  std::uint64_t trackBytes() const { return written_ + used_ - trackStart_; }
  void startTrack() { trackStart_ = written_ + used_; }

  void flush() {
    if (used_ == 0) return;
    sink_.write({buffer_.get(), used_});
    written_ += used_;
    used_ = 0;
  }

 private:
  // Enough for any one channel message or the markers' head bytes.
  static constexpr std::size_t kSlack = 64;

  void put(std::uint8_t byte) {
    buffer_[used_++] = byte;
    if (used_ == kBufferSize + kSlack) flush();
  }
  void room() {
    if (used_ >= kBufferSize) flush();
  }
  // The pending time as the next delta; what one delta cannot hold is
  // carried over empty markers.
  void delta() {
    if (pending_ == 0) {
      put(0);
      return;
    }
    while (pending_ > kLargestDelta) {
      variableLength(kLargestDelta);
      put(kMeta);
      put(kMarker);
      put(0);
      running_ = 0;
      pending_ -= kLargestDelta;
      room();
    }
    variableLength(pending_);
    pending_ = 0;
  }
  void variableLength(std::uint64_t value) {
    std::uint8_t groups[10];
    std::size_t count = 0;
    do {
      groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
      value >>= 7;
    } while (value != 0);
    while (count > 1) put(static_cast<std::uint8_t>(groups[--count] | 0x80));
    put(groups[0]);
  }

  MidiSink& sink_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t trackStart_ = 0;
  std::uint64_t pending_ = 0;
  std::uint8_t running_ = 0;  // 0: none
};

}  // namespace scorevue::midi
