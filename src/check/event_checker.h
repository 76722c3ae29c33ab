// A consumer of the event decoder that checks the events of one score, from
// the score start to the first end of score: which notes sound, which
// instruments play, and which bytes hold values the format does not define.
// It tallies each distinct thing found (a note, an instrument, a controller
// number) with its first place and count; finish() turns the tallies into
// findings.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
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
  std::uint64_t count = 0;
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
  explicit EventChecker(std::optional<unsigned> voices) : voiceLimit_(voices.value_or(~0u)) {}

  bool stopped() const { return end_.endOfScore; }

  // The event types come in no order a branch could predict, and in a
  // damaged score neither do replays and releases of silent notes; so plays
  // and releases are followed without a branch on the data, and only an
  // event that is cut off, ends the score or holds a value the format does
  // not define takes a branch to be checked further.
  void event(const ScoreEvent& e) {
    if (end_.endOfScore) return;  // the decoder may go on to the end of its block
    ++events_;
    ticks_ += static_cast<std::uint32_t>(e.delay.value);
    const auto byte = static_cast<unsigned>(e.byte);
    const unsigned shape = kShapes[byte];
    const unsigned channel = byte & 15;
    const auto first = static_cast<unsigned>(e.first);    // all bits set when cut off
    const auto second = static_cast<unsigned>(e.second);  // likewise
    const unsigned isPlay = shape & kPlay;
    const unsigned isRelease = (shape & kRelease) >> 1;
    const unsigned note = first & (isPlay != 0 ? 0x7Fu : 0xFFu);  // a release byte is taken whole
    const unsigned cut = unsigned{(first | second) > 255} | unsigned{e.delay.cutOff};
    unsigned other = cut | ((shape & kFurther) >> 2);
    other |= ((shape & kController) >> 3) & (unsigned{first >= 10} | unsigned{second > 127});
    other |= ((shape & kSystem) >> 4) & unsigned{first - 10 > 4u};
    other |= isPlay & ((first >> 7) & unsigned{second > 127});
    other |= ((shape & kPercussionPlay) >> 5) & (unsigned{note < 35} | unsigned{note > 81});
    if (cut == 0) followNotes(e, channel, note, isPlay, isRelease);
    if (other != 0) checkFurther(e);
    timePasses(unsigned{e.delay.value != 0});
  }

  // After the last event: the notes still sounding, and the findings of
  // every tally, unsorted.
  void finish(ScoreReport& report, std::vector<Finding>& findings);

  const StreamEnd& streamEnd() const { return end_; }
  // The instruments played (by usage key: percussion notes plus 100), with
  // the first play of each.
  const std::array<Tally, kKeys + 1>& instrumentPlays() const { return instrumentPlays_; }
  // The melodic channels (0 to 14) that play notes.
  unsigned melodicChannelsPlaying() const { return static_cast<unsigned>(std::popcount(channelsPlaying_ & 0x7FFFu)); }

 private:
  static constexpr std::size_t kNoSlot = kNotes;  // where events that are no note go
  static constexpr std::size_t kNoKey = kKeys;

  static constexpr std::size_t kNoRelease = 16 * 256;

  // By event byte: what kind of event it is, for the checks.
  static constexpr unsigned kPlay = 1, kRelease = 2, kFurther = 4, kController = 8, kSystem = 16, kPercussionPlay = 32;
  static constexpr std::array<std::uint8_t, 256> kShapes = [] {
    std::array<std::uint8_t, 256> shapes{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      const unsigned type = (byte >> 4) & 7;
      unsigned shape = type == 1 ? kPlay : type == 0 ? kRelease : type == 4 ? kController : type == 3 ? kSystem : 0;
      if (type >= 5) shape |= kFurther;  // unassigned, or the end of score
      if (type == 1 && (byte & 15) == kPercussionChannel) shape |= kPercussionPlay;
      shapes[byte] = static_cast<std::uint8_t>(shape);
    }
    return shapes;
  }();

  // `a` where `condition` is 1, else `b`: by masks, as a compiler would make
  // a branch of a plain conditional.
  template <class T>
  static T choose(unsigned condition, T a, T b) {
    const T mask = T{0} - static_cast<T>(condition);
    return (a & mask) | (b & ~mask);
  }

  // Which notes sound, and the replays, the releases of silent notes and
  // the plays of each instrument, without a branch.
  void followNotes(const ScoreEvent& e, unsigned channel, unsigned note, unsigned isPlay, unsigned isRelease) {
    const unsigned noteOk = unsigned{note < 128};
    const std::size_t at = choose<std::size_t>((isPlay | isRelease) & noteOk, channel * 128 + note, kNoSlot);
    const unsigned was = sounding_[at];
    sounding_[at] = static_cast<std::uint8_t>(isPlay);
    voices_ += (isPlay & (was ^ 1u)) - (isRelease & was);
    playedAt_[choose<std::size_t>(isPlay, at, kNoSlot)] = e.offset;
    count(replayed_[choose<std::size_t>(isPlay & was, at, kNoSlot)], e.offset);
    count(releasedSilent_[choose<std::size_t>(isRelease & (was ^ 1u), channel * 256 + note, kNoRelease)], e.offset);
    const std::size_t key = choose<std::size_t>(unsigned{channel == kPercussionChannel}, note + 100, e.instrument);
    count(instrumentPlays_[choose<std::size_t>(isPlay, key, kNoKey)], e.offset);
    notes_ += isPlay;
    lastPlay_ = choose<std::uint64_t>(isPlay, e.offset, lastPlay_);
    channelsPlaying_ |= isPlay << channel;
  }

  // Counts one more of a thing found here, without a branch.
  static void count(Tally& tally, std::uint64_t offset) {
    tally.first = choose<std::uint64_t>(unsigned{tally.count == 0}, offset, tally.first);
    ++tally.count;
  }

  // The checks of the rarer faults, the end of score, and a cut-off event.
  void checkFurther(const ScoreEvent& e) {
    const int channel = e.channel();
    if (e.dataCutOff()) {
      cut(e.offset, false, e.byte);
    } else {
      switch (e.type()) {
        case EventType::PlayNote: {
          const int note = e.first & 0x7F;
          if (playHasVolume(e.first) && e.second > 127) volumes_.add(e.offset, e.second);
          if (channel == kPercussionChannel && (note < 35 || note > 81))
            percussionRange_[static_cast<std::size_t>(note)].add(e.offset);
          break;
        }
        case EventType::SystemEvent: systemEvents_[static_cast<std::size_t>(e.first)].add(e.offset); break;
        case EventType::Controller: controller(e.offset, e.first, e.second); break;
        case EventType::Unassigned5: unassigned_[0].add(e.offset, e.first); break;
        case EventType::EndOfScore:
          end_.endOfScore = true;
          end_.endByte = e.offset;
          end_.after = e.offset + 1 + e.delay.length;
          break;
        case EventType::Unassigned7: unassigned_[1].add(e.offset, e.first); break;
        default: break;
      }
    }
    if (e.delay.cutOff) cut(e.delay.offset, true, e.byte);
  }

  static std::size_t slot(int channel, int note) {
    return static_cast<std::size_t>(channel) * 128 + static_cast<std::size_t>(note);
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

  // When `passes` is 1, time passes, and the notes sounding now sound for a
  // while: the peak and the voice limit are judged here, not between events
  // of the same tick.
  void timePasses(unsigned passes) {
    peakVoices_ = std::max(peakVoices_, voices_ & (0u - passes));
    const unsigned over = passes & unsigned{voices_ > voiceLimit_};
    if ((over & (overLimit_ ^ 1u)) != 0) {
      polyphony_.add(lastPlay_, static_cast<int>(voices_));
      overLimit_ = 1;
    }
    polyphony_.value = std::max(polyphony_.value, static_cast<int>(voices_ & (0u - over)));
    overLimit_ = choose(passes, over, overLimit_);
  }

  unsigned voiceLimit_;  // no limit: the largest number
  std::uint64_t events_ = 0;
  std::uint64_t notes_ = 0;
  std::uint64_t ticks_ = 0;
  unsigned voices_ = 0;
  unsigned peakVoices_ = 0;
  unsigned overLimit_ = 0;  // the limit was passed when time last passed
  std::uint64_t lastPlay_ = 0;
  StreamEnd end_;
  unsigned channelsPlaying_ = 0;  // a bit for each channel

  std::array<std::uint8_t, kNotes + 1> sounding_{};
  std::array<std::uint64_t, kNotes + 1> playedAt_{};  // the last play of each note
  std::array<Tally, kNotes + 1> replayed_{};
  std::array<Tally, kNoRelease + 1> releasedSilent_{};  // by channel and release byte
  std::array<Tally, 128> percussionRange_{};
  // One more, never 0, for the events that are no play.
  std::array<Tally, kKeys + 1> instrumentPlays_ = [] {
    std::array<Tally, kKeys + 1> plays{};
    plays[kNoKey].count = 1;
    return plays;
  }();
  std::array<Tally, kKeys> unknownControllers_{};
  std::array<Tally, kKeys> controllerValues_{};  // by controller number
  std::array<Tally, kKeys> systemEvents_{};
  std::array<Tally, 2> unassigned_{};  // types 5 and 7
  Tally volumes_;
  Tally polyphony_;
};

}  // namespace scorevue
