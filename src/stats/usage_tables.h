// Per-instrument counters fed by the event listing: notes sounding now,
// play count, and note-ticks sounded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "score/music_facts.h"  // usageKey

namespace scorevue {

inline constexpr std::size_t kInstrumentKeys = 256;

class UsageTables {
 public:
  void playNote(unsigned key) {
    settle(key);
    ++sounding_[key];
    ++useCount_[key];
  }
  void releaseNote(unsigned key) {
    settle(key);
    --sounding_[key];
  }
  // Every key gains delay x its sounding count. The gain is kept on one
  // clock and settled into a key's total only when its count changes (or the
  // total is read): the same sums modulo 2^32, without a pass over all keys.
  void delay(std::int32_t ticks) { clock_ += static_cast<std::uint32_t>(ticks); }

  std::uint8_t soundingNotes(unsigned key) const { return sounding_[key]; }
  std::uint16_t useCount(unsigned key) const { return useCount_[key]; }
  std::int32_t totalTicks(unsigned key) const;

 private:
  void settle(unsigned key) {
    settled_[key] += sounding_[key] * (clock_ - settledAt_[key]);
    settledAt_[key] = clock_;
  }

  std::array<std::uint8_t, kInstrumentKeys> sounding_{};   // wraps modulo 256
  std::array<std::uint16_t, kInstrumentKeys> useCount_{};  // wraps modulo 65536
  std::array<std::uint32_t, kInstrumentKeys> settled_{};   // total ticks, modulo 2^32
  std::array<std::uint32_t, kInstrumentKeys> settledAt_{};
  std::uint32_t clock_ = 0;
};

}  // namespace scorevue
