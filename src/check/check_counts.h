// What the event checker keeps of the things it counts: how often each was
// met and where first, and how the event stream ended.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace scorevue {

// How many times each of N things was met, and where first. Only the
// counts are cleared for the next score: a first place is read only where
// its count is not 0.
template <std::size_t N>
struct Counts {
  struct Slot {
    std::uint64_t count = 0;
    std::uint64_t first = 0;
  };
  std::array<Slot, N> slots{};  // a count beside its first place: one base address for both
  std::array<int, N> value{};   // the value met first, where the check keeps one

  std::uint64_t count(std::size_t at) const { return slots[at].count; }
  std::uint64_t first(std::size_t at) const { return slots[at].first; }
  // One more, on the branch where it is rare.
  void add(std::size_t at, std::uint64_t offset, int firstValue = 0) {
    if (slots[at].count++ == 0) {
      slots[at].first = offset;
      value[at] = firstValue;
    }
  }
  void clear() {
    for (Slot& slot : slots) slot.count = 0;
  }
};

// How the event stream ended.
struct StreamEnd {
  bool endOfScore = false;    // an end-of-score event was met
  std::uint64_t endByte = 0;  // its offset
  std::uint64_t after = 0;    // the offset after it and its delay
  bool cutOff = false;        // the end of the file cut an event or a delay
  std::uint64_t cutAt = 0;    // the offset of what was cut
  bool cutDelay = false;      // what was cut is a delay
  int cutEventByte = 0;       // else the event byte whose data was cut
};

}  // namespace scorevue
