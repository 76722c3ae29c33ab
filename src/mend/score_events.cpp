// Reading the event stream event by event, and writing it back.
#include "mend/score_events.h"

namespace scorevue::mend {

// Walks the score's bytes into events and gives them back to a writer. Each event keeps the bytes
// it was read from, so an unchanged delay goes out in the same bytes, even if a shorter coding
// exists. Reading stops after the first end of score and its delay, or where the bytes run out.
EventStream readEventStream(std::span<const std::uint8_t> bytes, std::size_t start) {
  EventStream stream;
  std::size_t at = start;
  while (at < bytes.size()) {
    StreamEvent event;
    event.byte = bytes[at];
    const EventType type = event.type();
    const std::size_t dataAt = at + 1;
    const int first = dataAt < bytes.size() ? bytes[dataAt] : 0;
    const std::size_t length = dataBytesOf(type, first);
    // An event short of data is not stored, so the events kept are whole up to their delays.
    if (dataAt + length > bytes.size()) {
      stream.cutEvent = true;
      at = bytes.size();
      break;
    }
    event.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(dataAt),
                      bytes.begin() + static_cast<std::ptrdiff_t>(dataAt + length));
    at = dataAt + length;
    if (event.last()) {
      bool more = true;
      while (more && at < bytes.size()) {
        const std::uint8_t byte = bytes[at++];
        event.delayBytes.push_back(byte);
        // Seven bits a byte, highest first: 0x81 then 0x00 gives (1 << 7) | 0 = 128.
        event.delay = (event.delay << 7) | (byte & 0x7Fu);
        more = delayContinues(byte);
      }
      // Still true if the bytes ran out first, even before one delay byte.
      stream.cutDelay = more;
    }
    stream.events.push_back(std::move(event));
    if (type == EventType::EndOfScore) {
      stream.endOfScore = true;
      break;
    }
  }
  stream.endsAt = at;
  return stream;
}

void writeEvent(const StreamEvent& event, ScoreWriter& writer) {
  const auto data = [&event](std::size_t i) { return i < event.data.size() ? event.data[i] : 0; };
  writer.event(event.type(), event.channel(), data(0), data(1));
  if (!event.last()) return;
  if (event.delayChanged)
    writer.delay(event.delay);
  else
    writer.delayAsRead(event.delayBytes);
}

}  // namespace scorevue::mend
