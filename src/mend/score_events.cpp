// Reading the event stream event by event, and writing it back.
#include "mend/score_events.h"

namespace scorevue::mend {
namespace {

// How many data bytes follow an event byte, given its first data byte.
std::size_t dataLength(EventType type, int first) {
  switch (type) {
    case EventType::EndOfScore: return 0;
    case EventType::Controller: return 2;
    case EventType::PlayNote: return playHasVolume(first) ? 2 : 1;
    default: return 1;
  }
}

}  // namespace

EventStream readEventStream(std::span<const std::uint8_t> bytes, std::size_t start) {
  EventStream stream;
  std::size_t at = start;
  while (at < bytes.size()) {
    StreamEvent event;
    event.byte = bytes[at];
    const EventType type = event.type();
    const std::size_t dataAt = at + 1;
    const int first = dataAt < bytes.size() ? bytes[dataAt] : 0;
    const std::size_t length = dataLength(type, first);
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
        event.delay = (event.delay << 7) | (byte & 0x7Fu);
        more = delayContinues(byte);
      }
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

void writeEvent(const StreamEvent& event, std::vector<std::uint8_t>& out) {
  out.push_back(static_cast<std::uint8_t>(event.byte));
  out.insert(out.end(), event.data.begin(), event.data.end());
  if (!event.last()) return;
  if (event.delayChanged) {
    appendDelay(event.delay, out);
  } else {
    out.insert(out.end(), event.delayBytes.begin(), event.delayBytes.end());
  }
}

}  // namespace scorevue::mend
