// What the checks take from an event's bytes, as tables by event byte and
// by first data byte, made at compile time so that the checker's loop reads
// them rather than branching on the data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "score/event_coding.h"
#include "score/music_facts.h"

namespace scorevue::event_shapes {

// By event byte: what kind of event it is, for the checks.
constexpr unsigned kPlay = 1, kRelease = 2, kFurther = 4, kController = 8, kSystem = 16, kPercussionPlay = 32;
constexpr std::array<std::uint8_t, 256> kShapes = [] {
  std::array<std::uint8_t, 256> shapes{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const EventByte event = splitEventByte(static_cast<int>(byte));
    unsigned shape = 0;
    switch (event.type) {
      case EventType::PlayNote: shape = event.channel == kPercussionChannel ? kPlay | kPercussionPlay : kPlay; break;
      case EventType::ReleaseNote: shape = kRelease; break;
      case EventType::Controller: shape = kController; break;
      case EventType::SystemEvent: shape = kSystem; break;
      case EventType::PitchWheel: break;
      case EventType::Unassigned5:
      case EventType::EndOfScore:
      case EventType::Unassigned7: shape = kFurther; break;
    }
    shapes[byte] = static_cast<std::uint8_t>(shape);
  }
  return shapes;
}();

// By event byte: where the event's note slot is, as the slot of its first
// data byte from a base. A play's note is the byte's low seven bits, a
// release's the whole byte; any other event has a slot of its own, apart
// from the notes, which nothing reads. Also whether the byte plays a
// percussion note, whose instrument is the note plus 100.
struct SlotShape {
  std::uint8_t noteMask;
  std::uint8_t percussion;  // 0xFF for a percussion play, else 0
  std::uint16_t base;
};
constexpr std::array<SlotShape, 256> kSlotShapes = [] {
  std::array<SlotShape, 256> shapes{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const EventByte event = splitEventByte(static_cast<int>(byte));
    const bool play = event.type == EventType::PlayNote;
    const bool note = play || event.type == EventType::ReleaseNote;
    shapes[byte] = {static_cast<std::uint8_t>(play ? kPlayedNoteBits : 0xFF),
                    static_cast<std::uint8_t>(play && event.channel == kPercussionChannel ? 0xFF : 0),
                    static_cast<std::uint16_t>(note ? event.channel * 256 : 16 * 256)};
  }
  return shapes;
}();

// The instrument a play counts for: the channel's, or for a percussion note
// the note plus 100.
inline std::size_t instrumentKey(const SlotShape& shape, unsigned instrument, unsigned note) {
  return instrument ^ ((instrument ^ static_cast<unsigned>(percussionKey(static_cast<int>(note)))) & shape.percussion);
}

// By first data byte: for which kinds of event it is a value to check
// further. Controller numbers of 10 or more, system events outside 10 to
// 14, percussion notes outside 35 to 81; the unassigned types always.
constexpr std::array<std::uint8_t, 256> kOddFirsts = [] {
  std::array<std::uint8_t, 256> odd{};
  for (unsigned first = 0; first < 256; ++first) {
    unsigned bits = kFurther;
    const int value = static_cast<int>(first);
    if (!isController(value)) bits |= kController;
    if (!isSystemEvent(value)) bits |= kSystem;
    if (!hasPercussionSound(playedNote(value))) bits |= kPercussionPlay;
    odd[first] = static_cast<std::uint8_t>(bits);
  }
  return odd;
}();

}  // namespace scorevue::event_shapes
