// A consumer of the event decoder that checks the events of one score, from
// the score start to the first end of score: which notes sound, which
// instruments play, and which bytes hold values the format does not define.
// It tallies each distinct thing found (a note, an instrument, a controller
// number) with its first place and count; finish() turns the tallies into
// findings.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "check/score_report.h"
#include "score/event_coding.h"
#include "score/event_consumer.h"
#include "score/score_event.h"

namespace scorevue {

// The first place of a distinct thing, how many times it was met, and the
// first value it came with.
struct Tally {
  std::uint64_t first = 0;
  std::uint32_t count = 0;
  int value = 0;

  void add(std::uint64_t offset, int firstValue = 0) {
    if (count++ == 0) {
      first = offset;
      value = firstValue;
    }
  }
};

// How the event stream ended.
struct StreamEnd {
  bool endOfScore = false;    // an end-of-score event was met
  std::uint64_t endByte = 0;  // its offset
  std::uint64_t after = 0;    // the offset after it and its delay
  bool cutOff = false;        // the end of the file cut an event or a delay
  std::uint64_t cutAt = 0;    // the offset of what was cut
  bool cutDelay = false;      // what was cut is a delay
  int cutEventByte = 0;       // else the event byte whose data was cut
};

class EventChecker : public EventConsumer {
 public:
  static constexpr std::size_t kNotes = 16 * 128;
  static constexpr std::size_t kKeys = 256;

  // `voices`: the most notes that may sound at once, for the polyphony check.
  explicit EventChecker(std::optional<unsigned> voices) : voiceLimit_(voices) {}

  bool stopped() const { return end_.endOfScore; }

  void event(const ScoreEvent& e) {
    if (end_.endOfScore) return;  // the decoder may go on to the end of its block
    ++events_;
    ticks_ += static_cast<std::uint32_t>(e.delay.value);
    const int channel = e.channel();
    if (e.dataCutOff()) {
      cut(e.offset, false, e.byte);
    } else {
      switch (e.type()) {
        case EventType::ReleaseNote: release(e.offset, channel, e.first); break;
        case EventType::PlayNote: play(e, channel); break;
        case EventType::PitchWheel: break;
        case EventType::SystemEvent:
          if (e.first < 10 || e.first > 14) systemEvents_[static_cast<std::size_t>(e.first)].add(e.offset);
          break;
        case EventType::Controller: controller(e.offset, e.first, e.second); break;
        case EventType::Unassigned5: unassigned_[0].add(e.offset, e.first); break;
        case EventType::EndOfScore:
          end_.endOfScore = true;
          end_.endByte = e.offset;
          end_.after = e.offset + 1 + e.delay.length;
          break;
        case EventType::Unassigned7: unassigned_[1].add(e.offset, e.first); break;
      }
    }
    if (e.delay.cutOff) cut(e.delay.offset, true, e.byte);
    if (e.delay.value != 0) timePasses();
  }

  // After the last event: the notes still sounding, and the findings of
  // every tally, unsorted.
  void finish(ScoreReport& report, std::vector<Finding>& findings);

  const StreamEnd& streamEnd() const { return end_; }
  // The instruments played (by usage key: percussion notes plus 100), with
  // the first play of each.
  const std::array<Tally, kKeys>& instrumentPlays() const { return instrumentPlays_; }
  // The melodic channels (0 to 14) that play notes.
  unsigned melodicChannelsPlaying() const {
    return static_cast<unsigned>((channelsPlaying_ & std::bitset<16>(0x7FFF)).count());
  }

 private:
  static std::size_t slot(int channel, int note) {
    return static_cast<std::size_t>(channel) * 128 + static_cast<std::size_t>(note);
  }

  void play(const ScoreEvent& e, int channel) {
    const int note = e.first & 0x7F;
    ++notes_;
    lastPlay_ = e.offset;
    if (playHasVolume(e.first) && e.second > 127) volumes_.add(e.offset, e.second);
    const bool percussion = channel == kPercussionChannel;
    instrumentPlays_[percussion ? static_cast<std::size_t>(note) + 100 : e.instrument].add(e.offset);
    channelsPlaying_.set(static_cast<std::size_t>(channel));
    if (percussion && (note < 35 || note > 81)) percussionRange_[static_cast<std::size_t>(note)].add(e.offset);
    const std::size_t at = slot(channel, note);
    playedAt_[at] = e.offset;
    if (sounding_[at]) {
      replayed_[at].add(e.offset);
    } else {
      sounding_[at] = true;
      ++voices_;
    }
  }

  // The release byte is taken whole: one of 128 or more releases no note.
  void release(std::uint64_t offset, int channel, int note) {
    if (note < 128 && sounding_[slot(channel, note)]) {
      sounding_[slot(channel, note)] = false;
      --voices_;
    } else {
      releasedSilent_[static_cast<std::size_t>(channel) * 256 + static_cast<std::size_t>(note)].add(offset);
    }
  }

  void controller(std::uint64_t offset, int number, int value) {
    if (number >= 10) unknownControllers_[static_cast<std::size_t>(number)].add(offset);
    if (value > 127) controllerValues_[static_cast<std::size_t>(number)].add(offset, value);
  }

  void cut(std::uint64_t offset, bool delay, int eventByte) {
    if (end_.cutOff) return;
    end_.cutOff = true;
    end_.cutAt = offset;
    end_.cutDelay = delay;
    end_.cutEventByte = eventByte;
  }

  // The notes sounding now sound for a while: the peak and the voice limit
  // are judged here, not between events of the same tick.
  void timePasses() {
    peakVoices_ = std::max(peakVoices_, voices_);
    if (!voiceLimit_) return;
    if (voices_ > *voiceLimit_) {
      if (!overLimit_) polyphony_.add(lastPlay_, static_cast<int>(voices_));
      polyphony_.value = std::max(polyphony_.value, static_cast<int>(voices_));
      overLimit_ = true;
    } else {
      overLimit_ = false;
    }
  }

  std::optional<unsigned> voiceLimit_;
  std::uint64_t events_ = 0;
  std::uint64_t notes_ = 0;
  std::uint64_t ticks_ = 0;
  unsigned voices_ = 0;
  unsigned peakVoices_ = 0;
  bool overLimit_ = false;
  std::uint64_t lastPlay_ = 0;
  StreamEnd end_;
  std::bitset<16> channelsPlaying_;

  std::array<bool, kNotes> sounding_{};
  std::array<std::uint64_t, kNotes> playedAt_{};  // the last play of each note
  std::array<Tally, kNotes> replayed_{};
  std::array<Tally, 16 * 256> releasedSilent_{};  // by channel and release byte
  std::array<Tally, 128> percussionRange_{};
  std::array<Tally, kKeys> instrumentPlays_{};
  std::array<Tally, kKeys> unknownControllers_{};
  std::array<Tally, kKeys> controllerValues_{};  // by controller number
  std::array<Tally, kKeys> systemEvents_{};
  std::array<Tally, 2> unassigned_{};  // types 5 and 7
  Tally volumes_;
  Tally polyphony_;
};

}  // namespace scorevue
