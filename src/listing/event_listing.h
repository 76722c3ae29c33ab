// The event listing: each decoded event as its line, each delay as a line
// of its own or, under a channel or type filter, gathered before the next
// shown event, and optional playing times. Two consumers of the event
// decoder: the full listing, and the filtered one.
#pragma once

#include <array>
#include <cstdint>

#include "listing/event_lines.h"
#include "listing/line_cache.h"
#include "score/event_consumer.h"
#include "text/output_buffer.h"
#include "text/playing_time.h"

namespace scorevue {

// A mask with all 16 bits set filters nothing.
inline constexpr std::uint16_t kAllSet = 0xFFFF;

struct ListingOptions {
  std::uint16_t channelMask = kAllSet;  // bit n: channel n
  std::uint16_t typeMask = kAllSet;     // bit n: event type n
  TimeDisplay time;

  // Selecting every channel and every type is no filter.
  bool filters() const { return channelMask != kAllSet || typeMask != kAllSet; }
};

// What both listings print beside the event lines: the gathered delay and
// the time so far before a shown event, and delay lines.
class ListingText {
 public:
  ListingText(const ListingOptions& options, OutputBuffer& out, std::uint64_t linesBeforeKeeping);
  bool stopped() const { return out_.failed(); }

 protected:
  // Before the shown `event`: the delays since the last shown event, when
  // they add up to anything, and with /T the time, when any came.
  void printPending(const ScoreEvent& event, bool gathered);
  void printDelayLine(const ScoreDelay& delay);
  void printTimeLine(std::int32_t ticks);

  OutputBuffer& out_;
  EventLines lines_;

 private:
  char* formatDelayValue(char* at, std::int32_t value) const;
  std::size_t delayValueRoom() const;
  void printLongDelayLine(const ScoreDelay& delay);
  void keepOneByteDelay(LineCache::Slot& slot, const ScoreDelay& delay) const;
  PlayingTimeText playingTime(std::int32_t ticks) const { return formatPlayingTime(ticks, tickRate_); }

  TickRate tickRate_;
  // Most delays are one byte, whose line past its offset depends on that
  // byte alone: each such text is made once and then copied.
  LineCache oneByteDelays_{128, 128};

 protected:
  TimeDisplay time_;
  // The time and delay count of the last shown event.
  std::int32_t shownTime_ = 0;
  std::uint64_t shownDelays_ = 0;
};

// Every event, each delay a line of its own with its offset and bytes.
class FullListing : public EventConsumer, public ListingText {
 public:
  using ListingText::ListingText;
  using ListingText::stopped;
  // The time is due after each delay, as every event is shown.
  void event(const ScoreEvent& event) {
    if (time_.on) {
      if (event.delaysBefore != shownDelays_) printTimeLine(event.time);
      shownDelays_ = event.delaysBefore;
    }
    lines_.print(event);
    if (event.last()) printDelayLine(event.delay);
  }
};

// The shown events only; most are hidden, and cost a look-up.
class FilteredListing : public EventConsumer, public ListingText {
 public:
  FilteredListing(const ListingOptions& options, OutputBuffer& out, std::uint64_t linesBeforeKeeping);
  using ListingText::stopped;
  bool wants(int eventByte) const { return shown_[static_cast<std::size_t>(eventByte & 0x7F)]; }
  void event(const ScoreEvent& event) { list(event); }

 private:
  [[gnu::noinline]] void list(const ScoreEvent& event);
  std::array<bool, 128> shown_{};  // by the event byte's type and channel bits
};

}  // namespace scorevue
