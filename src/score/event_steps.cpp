// Steps for sixteen bytes at once, in vectors of bytes where the compiler
// has them, by the same rules as stepAt, which takes the rest.
#include "score/event_steps.h"

#include <cstring>

namespace scorevue::window {
namespace {

// Sixteen signed bytes; a comparison gives -1 where it holds, else 0.
using Bytes = signed char __attribute__((vector_size(16)));

Bytes load(const std::uint8_t* at) {
  Bytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// -1 where the byte has bit 7 set: a delay byte that another follows.
Bytes continues(const std::uint8_t* at) { return load(at) < 0; }

// From the continuation marks of a delay's first four bytes: minus the
// number of leading ones among the first three (0 to -3).
Bytes minusRun(Bytes a, Bytes b, Bytes c) {
  const Bytes ab = a & b;
  return a + ab + (ab & c);
}

}  // namespace

template <bool kEndOfScoreStops>
void computeSteps(const std::uint8_t* bytes, std::size_t count, std::uint8_t* steps) {
  std::size_t at = 0;
  // The last byte a group reads is 16 + 6 - 1 past its start: within the
  // eight readable bytes of its last position.
  for (; at + 16 <= count; at += 16) {
    const std::uint8_t* const p = bytes + at;
    const Bytes first = load(p);
    const Bytes c1 = continues(p + 1), c2 = continues(p + 2), c3 = continues(p + 3);
    const Bytes c4 = continues(p + 4), c5 = continues(p + 5), c6 = continues(p + 6);
    const Bytes last = first < 0;
    const Bytes type = (first >> 4) & 7;
    // The event is one byte (end of score), three (a controller, or a play
    // with a volume byte), or else two.
    const Bytes one = type == 6;
    const Bytes three = (type == 4) | ((type == 1) & c1);
    const Bytes two = ~(one | three);
    const Bytes length = 2 + one - three;
    // Its delay begins at the byte past it and ends at the first byte with
    // bit 7 clear; four bytes that all continue make a delay too long here.
    const Bytes minusDelayRun =
        (one & minusRun(c1, c2, c3)) | (two & minusRun(c2, c3, c4)) | (three & minusRun(c3, c4, c5));
    const Bytes tooLong = (one & c1 & c2 & c3 & c4) | (two & c2 & c3 & c4 & c5) | (three & c3 & c4 & c5 & c6);
    Bytes none = last & tooLong;
    if constexpr (kEndOfScoreStops) none |= one;
    const Bytes step = ((length + (last & (1 - minusDelayRun))) | length << kStepBits) & ~none;
    std::memcpy(steps + at, &step, sizeof step);
  }
  for (; at < count; ++at) steps[at] = static_cast<std::uint8_t>(stepAt(bytes + at, kEndOfScoreStops));
}

template void computeSteps<false>(const std::uint8_t* bytes, std::size_t count, std::uint8_t* steps);
template void computeSteps<true>(const std::uint8_t* bytes, std::size_t count, std::uint8_t* steps);

}  // namespace scorevue::window
