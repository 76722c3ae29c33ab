// One decoded event of the score, as a value: where it is, its bytes as
// read, and the delay after it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "score/event_coding.h"
#include "score/score_file.h"

namespace scorevue {

// The delay after an event whose last bit is set. Without one, the length
// and the value are 0, so that a consumer can add the value unconditionally.
struct ScoreDelay {
  std::uint64_t offset = 0;             // of its first byte
  const std::uint8_t* bytes = nullptr;  // the `length` bytes read from the file, valid during the call
  std::size_t length = 0;
  // The end of the file came before a byte with bit 7 clear: after the
  // bytes read, one more byte, kEndOfFile, ended the delay (adding the group
  // 0x7F to its value).
  bool cutOff = false;
  DelayValue value = 0;
};

struct ScoreEvent {
  std::uint64_t offset = 0;  // of the event byte
  int byte = 0;              // the event byte, 0-255
  // The data bytes as read (kEndOfFile where they ran off the end of the
  // file), 0 where the event has none. A play note has a second byte, its
  // volume, when its first has bit 7 set.
  int first = 0;
  int second = 0;
  // The channel's current instrument after this event (controller 0 sets it).
  std::uint8_t instrument = 0;
  ScoreDelay delay;
  // The sum of the delays before this event, in ticks (wrapping at 32
  // bits), and how many events before it had a delay.
  std::int32_t time = 0;
  std::uint64_t delaysBefore = 0;

  EventByte split() const { return splitEventByte(byte); }
  EventType type() const { return split().type; }
  int channel() const { return byte & 0x0F; }
  bool last() const { return (byte & 0x80) != 0; }
  // The end of the file came inside the event's data.
  bool dataCutOff() const { return first == kEndOfFile || second == kEndOfFile; }
};

}  // namespace scorevue
