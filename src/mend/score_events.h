// The event stream of a score read as events that keep their own bytes, so
// that a mended copy can write every untouched event and delay as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "score/event_coding.h"
#include "score/score_writer.h"

namespace scorevue::mend {

struct StreamEvent {
  int byte = 0;                    // the event byte (bit 7: a delay follows)
  std::vector<std::uint8_t> data;  // the data bytes
  // The delay's bytes as read, kept while the delay is untouched; a delay
  // changed is written anew from `delay`.
  std::vector<std::uint8_t> delayBytes;
  std::uint32_t delay = 0;  // its value, wrapping at 32 bits as the players add it
  bool delayChanged = false;

  EventType type() const { return splitEventByte(byte).type; }
  int channel() const { return byte & 0x0F; }
  bool last() const { return (byte & 0x80) != 0; }
};

struct EventStream {
  std::vector<StreamEvent> events;  // up to and with the end of score, when there is one
  bool endOfScore = false;
  std::size_t endsAt = 0;  // the offset after the end of score and its delay, or the end of the bytes
  bool cutEvent = false;   // the bytes end inside an event's data (that event is not in `events`)
  bool cutDelay = false;   // the bytes end inside the last event's delay (kept in delayBytes)
};

// Reads the events from `start` to the first end of score or the end of the bytes.
EventStream readEventStream(std::span<const std::uint8_t> bytes, std::size_t start);

// Writes the event: its type, channel and data, and its delay, as it was
// read unless it was changed.
void writeEvent(const StreamEvent& event, ScoreWriter& writer);

}  // namespace scorevue::mend
