// A MIDI file's ticks as time, from its division and its tempo map: the
// exact time of a tick is the sum of ticks x tempo over the division and a
// million (seconds), or under an SMPTE division ticks over frames a second
// x ticks a frame, 29 frames a second being 29.97 (30000 / 1001), and its
// tempo events meaning nothing. A time at a rate is rounded once from that
// exact total, never summed from rounded steps, so nothing drifts.
#pragma once

#include <cstdint>
#include <limits>

#include "midi/midi_numbers.h"

namespace scorevue::midi {

class TickClock {
 public:
  __extension__ using Wide = unsigned __int128;

  // `division` as the header writes it (bit 15 set for SMPTE time, never
  // 0 ticks a quarter or a frame); `rate` the units a second of at().
  TickClock(std::uint16_t division, std::uint32_t rate) : rate_(rate) {
    setDenominator(division);
    twoDen_ = 2 * static_cast<std::uint64_t>(den_);
    inverse_ = 1.0 / static_cast<double>(twoDen_);
  }

  // A tempo event at `tick`: the ticks after it last `tempo` microseconds a
  // quarter note.
  void setTempo(std::uint64_t tick, std::uint32_t tempo) {
    if (smpte_) return;
    if (tick != last_) answered_ = false;
    advance(tick);
    tempo_ = tempo;
  }

  // The exact time of `tick` (at or after the last one asked for or set),
  // in units of 1 / den() seconds.
  Wide exact(std::uint64_t tick) {
    advance(tick);
    return total_ * scale_;
  }
  Wide den() const { return den_; }

  // The time of `tick` in units of 1 / rate seconds, rounded (the largest
  // number past what it can hold). Most events share their time with the
  // one before: the last answer is kept while the clock stays at its tick.
  std::uint64_t at(std::uint64_t tick) {
    if (answered_ && tick == last_) return answer_;
    const Wide num = exact(tick) * rate_;
    // In 64 bits where the numbers fit, as they do but in very long scores.
    const Wide rounded = (num >> kEstimated) == 0
                             ? Wide{quotient(2 * static_cast<std::uint64_t>(num) + static_cast<std::uint64_t>(den_))}
                             : (2 * num + den_) / (2 * den_);
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    answer_ = rounded > kMost ? kMost : static_cast<std::uint64_t>(rounded);
    answered_ = true;
    return answer_;
  }

 private:
  static constexpr std::uint64_t kMicroseconds = 1000000;
  // Numerators below 2^51 (so 2 x num + den_ below 2^53, den_ being below
  // 2^37) have their quotient from a double's estimate, within one or two.
  static constexpr int kEstimated = 51;

  void setDenominator(std::uint16_t division) {
    if ((division & 0x8000) == 0) {
      den_ = Wide{division} * kMicroseconds;
      return;
    }
    smpte_ = true;
    const unsigned fps = 256 - (division >> 8);
    const unsigned perFrame = division & 0xFFu;
    if (fps == 29) {
      den_ = Wide{30000} * perFrame;
      scale_ = 1001;
    } else {
      den_ = Wide{fps} * perFrame;
    }
  }
  // n / (2 x den_), rounded down, for n below 2^53: the double's estimate
  // put right, with no division.
  std::uint64_t quotient(std::uint64_t n) const {
    std::uint64_t q = static_cast<std::uint64_t>(static_cast<double>(n) * inverse_);
    while (q * twoDen_ > n) --q;
    while (n - q * twoDen_ >= twoDen_) ++q;
    return q;
  }

  void advance(std::uint64_t tick) {
    total_ += static_cast<Wide>(tick - last_) * (smpte_ ? 1u : tempo_);
    last_ = tick;
  }

  Wide rate_;
  Wide den_ = 1;
  std::uint64_t twoDen_ = 2;
  double inverse_ = 0.5;
  Wide scale_ = 1;
  bool smpte_ = false;
  std::uint32_t tempo_ = kPreferredTempo;
  std::uint64_t last_ = 0;
  Wide total_ = 0;
  bool answered_ = false;
  std::uint64_t answer_ = 0;
};

}  // namespace scorevue::midi
