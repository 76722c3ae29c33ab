// The first pass of a piano roll: what the picture must hold. A sink of the
// note follower that keeps, of the notes in the stretch drawn, the range of
// melodic notes, the percussion notes, the channels and their instruments.
#pragma once

#include <bitset>
#include <cstdint>

#include "channels/note_follower.h"

namespace scorevue {

struct RollExtent {
  std::uint64_t fromTick = 0;
  std::uint64_t toTick = ~std::uint64_t{0};  // none given: to the end
  std::uint64_t notes = 0;                   // drawn
  int lowestNote = 128;                      // melodic, drawn; 128 when none
  int highestNote = -1;
  std::bitset<128> percussion;  // the percussion notes drawn
  std::uint16_t channels = 0;   // a bit for each channel with a note drawn
  std::array<std::bitset<256>, 16> instruments;

  // Whether any part of the note lies in the stretch drawn (a note of no
  // length at its start counts).
  bool shows(const FollowedNote& n) const { return n.start < toTick && (n.end > fromTick || n.start >= fromTick); }

  void note(const FollowedNote& n) {
    if (!shows(n)) return;
    ++notes;
    channels = static_cast<std::uint16_t>(channels | 1u << n.channel);
    instruments[static_cast<std::size_t>(n.channel)].set(static_cast<std::size_t>(n.instrument & 0xFF));
    if (n.channel == kPercussionChannel) {
      percussion.set(static_cast<std::size_t>(n.note));
    } else {
      lowestNote = std::min<int>(lowestNote, n.note);
      highestNote = std::max<int>(highestNote, n.note);
    }
  }
};

}  // namespace scorevue
