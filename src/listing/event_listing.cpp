// The delay and time lines, and which events the filters show.
#include "listing/event_listing.h"

#include <algorithm>

#include "listing/print_format.h"

namespace scorevue {
namespace {

bool hasBit(std::uint16_t mask, int bit) { return ((mask >> bit) & 1u) != 0; }

}  // namespace

EventListing::EventListing(const ListingOptions& options, OutputBuffer& out, std::uint64_t linesBeforeKeeping)
    : out_(out),
      lines_(out, linesBeforeKeeping),
      time_(options.time),
      tickRate_(options.time.ticksPerSecond),
      showAll_(options.channelMask == kAllSet && options.typeMask == kAllSet) {
  // The end of the score is shown under every filter.
  for (int bits = 0; bits < 128; ++bits) {
    const EventByte split = splitEventByte(bits);
    shown_[static_cast<std::size_t>(bits)] =
        showAll_ || split.type == EventType::EndOfScore ||
        (hasBit(options.channelMask, split.channel) && hasBit(options.typeMask, static_cast<int>(split.type)));
  }
}

// Without a filter every delay is a line of its own, with its offset and bytes.
void EventListing::listInFull(const ScoreEvent& event) {
  printPending();
  lines_.print(event);
  if (!event.last()) return;
  printDelayLine(event.delay);
  totalTicks_ = wrappingAdd32(totalTicks_, event.delay.value);
  timePending_ = true;
}

void EventListing::printShown(const ScoreEvent& event) {
  printPending();
  lines_.print(event);
}

// The gathered delay and the time so far come before the next shown event.
void EventListing::printPending() {
  if (pendingDelay_ != 0) {
    if (time_.on)
      print<"\t\t\tdelay: %ld  (%s)\n">(out_, pendingDelay_, playingTime(pendingDelay_));
    else
      print<"\t\t\tdelay: %ld\n">(out_, pendingDelay_);
    pendingDelay_ = 0;
  }
  if (time_.on && timePending_) print<"\t\t\ttime: %s\n">(out_, playingTime(totalTicks_));
  timePending_ = false;
}

// A delay that the end of the file cut off shows the end-of-file value
// after its bytes (printed FFFF).
void EventListing::printDelayLine(const ScoreDelay& delay) {
  constexpr std::size_t kChunk = 16;
  const std::size_t kByteRoom = formattedRoom<"%02X ">(0);
  char* at = out_.claim(formattedRoom<"%06lX:  ">(delay.offset) + kChunk * kByteRoom);
  at = formatInto<"%06lX:  ">(at, delay.offset);
  for (std::size_t done = 0;;) {
    const std::size_t count = std::min(kChunk, delay.length - done);
    for (std::size_t i = 0; i < count; ++i) at = formatInto<"%02X ">(at, delay.bytes[done + i]);
    out_.commit(at);
    done += count;
    if (done == delay.length) break;
    at = out_.claim(kChunk * kByteRoom);
  }
  if (delay.cutOff) print<"%02X ">(out_, kEndOfFile);
  printDelayValue(delay.value);
}

// The end of a delay line: the value and, with /T, its playing time.
void EventListing::printDelayValue(std::int32_t value) {
  if (time_.on)
    print<"\t\tdelay: %ld  (%s)\n">(out_, value, playingTime(value));
  else
    print<"\t\tdelay: %ld\n">(out_, value);
}

}  // namespace scorevue
