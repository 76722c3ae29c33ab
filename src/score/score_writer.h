// A MUS score's bytes, written piece by piece: the header, the instrument
// list, the events with their delays, and the end of score; kept whole in
// memory, or passed on to a sink as they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "score/event_coding.h"
#include "score/score_header.h"

namespace scorevue {

// Appends the 16 header bytes: the magic and the fields.
void appendScoreHeader(const ScoreHeader& header, std::vector<std::uint8_t>& out);

// Where a streamed score's bytes go, in order.
class ScoreSink {
 public:
  virtual ~ScoreSink() = default;
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
};

// A sink that appends what it is sent to a vector in memory.
class AppendingSink final : public ScoreSink {
 public:
  explicit AppendingSink(std::vector<std::uint8_t>& out) : out_(out) {}
  void write(std::span<const std::uint8_t> bytes) override { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

 private:
  std::vector<std::uint8_t>& out_;
};

class ScoreWriter {
 public:
  // The header's channel counts (0 and 0 unless set).
  ScoreWriter& channels(unsigned primary, unsigned secondary);

  // A record of the instrument list: the key and its banks.
  ScoreWriter& listInstrument(int key, std::span<const int> banks = {});
  ScoreWriter& listInstrument(int key, std::initializer_list<int> banks) {
    return listInstrument(key, std::span<const int>(banks.begin(), banks.size()));
  }
  // Bytes between the instrument list and the first event, as a score may
  // have them; the score start lies after them.
  ScoreWriter& gap(std::span<const std::uint8_t> bytes);

  // An event of any type on a channel (0-15), with as many data bytes as
  // its type takes: none, `first`, or `first` and `second` (a controller's
  // value, or a play's volume where `first` has bit 7 set). Each value is
  // written as its low eight bits.
  ScoreWriter& event(EventType type, int channel, int first = 0, int second = 0);
  // A note starts, with a volume or at the channel's last volume.
  ScoreWriter& play(int channel, int note, std::optional<int> volume = std::nullopt);
  ScoreWriter& release(int channel, int note) { return event(EventType::ReleaseNote, channel, note); }
  ScoreWriter& wheel(int channel, int value) { return event(EventType::PitchWheel, channel, value); }
  ScoreWriter& system(int channel, int number) { return event(EventType::SystemEvent, channel, number); }
  ScoreWriter& controller(int channel, int number, int value) {
    return event(EventType::Controller, channel, number, value);
  }
  // Controller 0: the channel's instrument.
  ScoreWriter& instrument(int channel, int record) { return controller(channel, 0, record); }
  ScoreWriter& endOfScore(int channel = 0) { return event(EventType::EndOfScore, channel); }

  // The last event is followed by `ticks` more ticks: its byte gets bit 7
  // and the delay follows it in its shortest coding. A delay of 0 ticks is
  // written too, as the one byte 0. Throws std::logic_error before the
  // first event, which no delay can follow.
  ScoreWriter& delay(std::uint64_t ticks);
  // The last event's delay as the bytes given, which must be a whole delay
  // (bit 7 clear on the last byte only; else std::invalid_argument):
  // written as they are, a coding longer than the shortest too, unless a
  // delay() adds to it. Throws std::logic_error before the first event.
  ScoreWriter& delayAsRead(std::span<const std::uint8_t> bytes);

  // Event bytes as they are, for a score no writer of sound ones would make
  // (a cut-off event, a stray byte): the writer does not look into them, so
  // no delay() may follow them, bytes() adds no end of score where they
  // are the last bytes written, and, where no end of score was written
  // before them, the score length runs to their end.
  ScoreWriter& eventBytes(std::span<const std::uint8_t> bytes);

  // From here on the bytes go to `sink`: at once the header given (made by
  // the caller from what it knows of the whole score) with the instrument
  // list and gap written so far, then the events a block at a time, only
  // the last event kept back for a delay to follow it. finish() sends the
  // rest. Nothing may be added to the list or the gap after this, and
  // bytes() may not be asked for (std::logic_error).
  ScoreWriter& streamTo(const ScoreHeader& header, ScoreSink& sink);
  // Sends what is kept back, with the end of score that bytes() would add;
  // the last call on a streaming writer.
  void finish();

  // The event bytes up to and with the first end of score written; without
  // one, all of them and the end of score bytes() adds.
  std::uint64_t scoreLength() const;
  // The offset of the first event.
  std::uint64_t scoreStart() const { return kHeaderSize + list_.size() + gap_.size(); }
  // The bytes written so far, with the header, without the end of score
  // that bytes() adds.
  std::uint64_t size() const { return scoreStart() + sent_ + events_.size(); }

  // The header that fits what was written: the score length, the score
  // start and the instrument count (each past 65535 written as 65535), and
  // the channel counts.
  ScoreHeader header() const;
  // The whole score, under header() or a header the caller has made of it
  // (to keep a field as a file had it, say); an end of score is added
  // where none was written (and no event bytes were given as they are).
  std::vector<std::uint8_t> bytes() const { return bytes(header()); }
  std::vector<std::uint8_t> bytes(const ScoreHeader& header) const;

 private:
  void writeDelay();
  bool addsEnd() const;  // whether bytes() adds an end of score
  void refuseStreamed(const char* what) const;

  unsigned primary_ = 0;
  unsigned secondary_ = 0;
  std::uint64_t instrumentCount_ = 0;
  std::vector<std::uint8_t> list_;
  std::vector<std::uint8_t> gap_;
  std::vector<std::uint8_t> events_;  // those not sent yet
  ScoreSink* sink_ = nullptr;         // set while streaming
  std::uint64_t sent_ = 0;            // event bytes passed to the sink
  // The last event: where its byte is in events_, and where its delay starts, with its value.
  std::optional<std::size_t> lastEvent_;
  std::size_t delayAt_ = 0;
  std::uint64_t delayTicks_ = 0;
  std::optional<std::uint64_t> scoreLength_;  // set at the first end of score, from the first event
  bool asTheyAre_ = false;                    // eventBytes() gave the last of the bytes
};

}  // namespace scorevue
