// How the event stream is coded: an event byte, its data bytes, and an
// optional delay after them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace scorevue {

enum class EventType : std::uint8_t {
  ReleaseNote = 0,  // 1 data byte: the note
  PlayNote = 1,     // 1 data byte: bit 7 = a volume byte follows, bits 6-0 the note
  PitchWheel = 2,   // 1 data byte: the wheel, 128 is the centre
  SystemEvent = 3,  // 1 data byte: the system event number
  Controller = 4,   // 2 data bytes: the controller number, its value
  Unassigned5 = 5,  // 1 data byte: a parameter
  EndOfScore = 6,   // no data byte
  Unassigned7 = 7,  // 1 data byte: a parameter
};

inline constexpr int kPercussionChannel = 15;

// Bit 7: a delay follows the data; bits 6-4: the type; bits 3-0: the channel.
struct EventByte {
  bool last;
  EventType type;
  int channel;
};

constexpr EventByte splitEventByte(int byte) {
  return {(byte & 0x80) != 0, static_cast<EventType>((byte >> 4) & 7), byte & 0x0F};
}
constexpr int joinEventByte(EventByte parts) {
  return (parts.last ? 0x80 : 0) | static_cast<int>(parts.type) << 4 | (parts.channel & 0x0F);
}

// A delay in ticks: one or more bytes of seven bits each, most significant
// group first, gathered in a signed 32-bit number that wraps; bit 7 of a
// byte says that another byte follows.
using DelayValue = std::int32_t;

constexpr bool delayContinues(int byte) { return (byte & 0x80) != 0; }

// Appends a delay of `ticks` in its shortest coding.
inline void appendDelay(std::uint64_t ticks, std::vector<std::uint8_t>& out) {
  std::uint8_t groups[10];
  std::size_t count = 0;
  do {
    groups[count++] = static_cast<std::uint8_t>(ticks & 0x7F);
    ticks >>= 7;
  } while (ticks != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

// The bytes of a delay of `ticks` in its shortest coding.
constexpr unsigned delayLength(std::uint64_t ticks) {
  unsigned count = 1;
  while ((ticks >>= 7) != 0) ++count;
  return count;
}

// Whether a play note's data byte says that a volume byte follows.
constexpr bool playHasVolume(int dataByte) { return (dataByte & 0x80) != 0; }

// The data bytes after an event byte, by type, without a play note's volume.
inline constexpr std::array<std::uint8_t, 8> kDataBytesOfType = {1, 1, 1, 1, 2, 1, 0, 1};
inline constexpr unsigned kMostDataBytes = 2;

constexpr unsigned dataBytesOfType(EventType type) { return kDataBytesOfType[static_cast<std::size_t>(type)]; }

// The data bytes after an event byte, given the first of them: a play note
// has its volume byte too where that byte says so.
constexpr unsigned dataBytesOf(EventType type, int firstDataByte) {
  return dataBytesOfType(type) + unsigned{type == EventType::PlayNote && playHasVolume(firstDataByte)};
}

}  // namespace scorevue
