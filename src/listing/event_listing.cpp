// The delay and time lines, and which events the filters show.
#include "listing/event_listing.h"

#include <algorithm>

#include "score/wrapping.h"
#include "text/print_format.h"

namespace scorevue {
namespace {

bool hasBit(std::uint16_t mask, int bit) { return ((static_cast<unsigned>(mask) >> bit) & 1u) != 0; }

}  // namespace

ListingText::ListingText(const ListingOptions& options, OutputBuffer& out, std::uint64_t linesBeforeKeeping)
    : out_(out), lines_(out, linesBeforeKeeping), tickRate_(options.time.ticksPerSecond), time_(options.time) {}

// The delays since the last shown event are the difference of the two
// events' times, modulo 2^32 as their sum is.
void ListingText::printPending(const ScoreEvent& event, bool gathered) {
  const std::int32_t pending =
      asSigned32(static_cast<std::uint32_t>(event.time) - static_cast<std::uint32_t>(shownTime_));
  if (gathered && pending != 0) {
    if (time_.on)
      print<"\t\t\tdelay: %ld  (%s)\n">(out_, pending, playingTime(pending));
    else
      print<"\t\t\tdelay: %ld\n">(out_, pending);
  }
  if (time_.on && event.delaysBefore != shownDelays_) printTimeLine(event.time);
  shownTime_ = event.time;
  shownDelays_ = event.delaysBefore;
}

// The end of a delay line: the value and, with /T, its playing time.
char* ListingText::formatDelayValue(char* at, std::int32_t value) const {
  if (time_.on) return formatInto<"\t\tdelay: %ld  (%s)\n">(at, value, playingTime(value));
  return formatInto<"\t\tdelay: %ld\n">(at, value);
}

std::size_t ListingText::delayValueRoom() const {
  return formattedRoom<"\t\tdelay: %ld  (%s)\n">(0, PlayingTimeText{});
}

void ListingText::keepOneByteDelay(LineCache::Slot& slot, const ScoreDelay& delay) const {
  char text[LineCache::kSlotSize + 64];
  char* at = formatInto<"%02X ">(text, delay.bytes[0]);
  at = formatDelayValue(at, delay.value);
  LineCache::keep(slot, std::string_view(text, static_cast<std::size_t>(at - text)));
}

// A delay line: its offset and bytes, then its value. Real delays have at
// most a few bytes, which fit one claim of the output with the value.
void ListingText::printDelayLine(const ScoreDelay& delay) {
  constexpr std::size_t kShort = 8;
  if (delay.length > kShort || delay.cutOff) return printLongDelayLine(delay);
  if (delay.length == 1) {
    if (LineCache::Slot* slot = oneByteDelays_.find(delay.bytes[0])) {
      if (!LineCache::made(*slot)) keepOneByteDelay(*slot, delay);
      if (LineCache::fits(*slot)) {
        char* at = out_.claim(formattedRoom<"%06lX:  ">(delay.offset) + LineCache::kSlotSize);
        at = formatInto<"%06lX:  ">(at, delay.offset);
        return out_.commit(LineCache::copy(at, *slot));
      }
    }
  }
  char* at =
      out_.claim(formattedRoom<"%06lX:  ">(delay.offset) + kShort * formattedRoom<"%02X ">(0) + delayValueRoom());
  at = formatInto<"%06lX:  ">(at, delay.offset);
  for (std::size_t i = 0; i < delay.length; ++i) at = formatInto<"%02X ">(at, delay.bytes[i]);
  out_.commit(formatDelayValue(at, delay.value));
}

// A delay that the end of the file cut off shows the end-of-file value
// after its bytes (printed FFFF).
void ListingText::printLongDelayLine(const ScoreDelay& delay) {
  print<"%06lX:  ">(out_, delay.offset);
  constexpr std::size_t kChunk = 16;
  const std::size_t byteRoom = formattedRoom<"%02X ">(0);
  for (std::size_t done = 0; done < delay.length;) {
    const std::size_t count = std::min(kChunk, delay.length - done);
    char* at = out_.claim(kChunk * byteRoom);
    for (std::size_t i = 0; i < count; ++i) at = formatInto<"%02X ">(at, delay.bytes[done + i]);
    out_.commit(at);
    done += count;
  }
  if (delay.cutOff) print<"%02X ">(out_, kEndOfFile);
  out_.commit(formatDelayValue(out_.claim(delayValueRoom()), delay.value));
}

void ListingText::printTimeLine(std::int32_t ticks) { print<"\t\t\ttime: %s\n">(out_, playingTime(ticks)); }

FilteredListing::FilteredListing(const ListingOptions& options, OutputBuffer& out, std::uint64_t linesBeforeKeeping)
    : ListingText(options, out, linesBeforeKeeping) {
  // The end of the score is shown under every filter.
  for (int bits = 0; bits < 128; ++bits) {
    const EventByte split = splitEventByte(bits);
    shown_[static_cast<std::size_t>(bits)] =
        split.type == EventType::EndOfScore ||
        (hasBit(options.channelMask, split.channel) && hasBit(options.typeMask, static_cast<int>(split.type)));
  }
}

void FilteredListing::list(const ScoreEvent& event) {
  printPending(event, true);
  lines_.print(event);
}

}  // namespace scorevue
