// The step from a byte to the next event, were an event to start there:
// the length of the event and its delay. Worked out for many bytes at once,
// ahead of the decoder, so that finding each next event takes one load
// rather than a chain of steps on the event's bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "score/event_window.h"

namespace scorevue::window {

// A step as a byte: the length of the event and its delay in the low
// three bits, the event's own length above them.
inline constexpr unsigned kStepBits = 3;
inline constexpr unsigned kStepMask = 7;

// The step from `at`, with the eight bytes from `at` readable: 0 where the
// delay is longer than four bytes, or, where `endOfScoreStops`, at an end
// of score; the decoder leaves those to its other ways.
inline unsigned stepAt(const std::uint8_t* at, bool endOfScoreStops = false) {
  const std::uint64_t low = loadWord(at);
  if (endOfScoreStops && splitEventByte(static_cast<int>(low & 0xFF)).type == EventType::EndOfScore) return 0;
  const unsigned shape = kEventShapes[low & 0xFF];
  const unsigned length = (shape & kLengthBits) + ((shape >> kVolumeShift) & static_cast<unsigned>(low >> 15) & 1u);
  if ((low & 0x80) == 0) return length | length << kStepBits;
  // The delay ends at its first byte with bit 7 clear.
  const std::uint64_t delayStops = (~low & 0x8080808080808080u) >> (8 * length);
  if ((delayStops & 0x80808080u) == 0) return 0;
  const unsigned delayLength = static_cast<unsigned>(std::countr_zero(delayStops)) / 8 + 1;
  return (length + delayLength) | length << kStepBits;
}

// The steps from each of `count` bytes in a row, into `steps`; the eight
// bytes from each must be readable.
// Two ways, so that the end of score costs nothing where it does not stop.
template <bool kEndOfScoreStops = false>
void computeSteps(const std::uint8_t* bytes, std::size_t count, std::uint8_t* steps);

}  // namespace scorevue::window
