// The event listing: each decoded event as its line, each delay as a line
// of its own or, under a channel or type filter, gathered before the next
// shown event, and optional playing times.
#pragma once

#include <array>
#include <cstdint>

#include "listing/event_lines.h"
#include "listing/output_buffer.h"
#include "listing/playing_time.h"
#include "score/event_consumer.h"
#include "score/wrapping.h"

namespace scorevue {

// A mask with all 16 bits set filters nothing.
inline constexpr std::uint16_t kAllSet = 0xFFFF;

struct ListingOptions {
  std::uint16_t channelMask = kAllSet;  // bit n: channel n
  std::uint16_t typeMask = kAllSet;     // bit n: event type n
  TimeDisplay time;
};

// A consumer of the event decoder that prints the listing.
class EventListing : public EventConsumer {
 public:
  EventListing(const ListingOptions& options, OutputBuffer& out, std::uint64_t linesBeforeKeeping = kLinesBeforeKeeping);

  // Under a filter most events are hidden: they only add their delays to
  // the sums, which stay here in the caller's loop; shown events and the
  // whole listing are printed out of line.
  void event(const ScoreEvent& event) {
    if (showAll_) return listInFull(event);
    if (shown_[static_cast<std::size_t>(event.byte & 0x7F)]) printShown(event);
    pendingDelay_ = wrappingAdd32(pendingDelay_, event.delay.value);
    totalTicks_ = wrappingAdd32(totalTicks_, event.delay.value);
    timePending_ = timePending_ || event.last();
  }
  // Lost output need not be made.
  bool stopped() const { return out_.failed(); }

 private:
  [[gnu::noinline]] void listInFull(const ScoreEvent& event);
  [[gnu::noinline]] void printShown(const ScoreEvent& event);
  void printPending();
  void printDelayLine(const ScoreDelay& delay);
  void printDelayValue(std::int32_t value);
  PlayingTimeText playingTime(std::int32_t ticks) const { return formatPlayingTime(ticks, tickRate_); }

  OutputBuffer& out_;
  EventLines lines_;
  TimeDisplay time_;
  TickRate tickRate_;
  bool showAll_;
  std::array<bool, 128> shown_{};  // by the event byte's type and channel bits
  std::int32_t pendingDelay_ = 0;
  std::int32_t totalTicks_ = 0;
  bool timePending_ = false;
};

}  // namespace scorevue
