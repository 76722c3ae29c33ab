// A consumer of the event decoder that checks the events of one score, from
// the score start to the first end of score (the decoder stops there):
// which notes sound, which instruments play, and which bytes hold values
// the format does not define.
// It counts each distinct thing found (a note, an instrument, a controller
// number) with its first place; finish() turns the counts into findings.
// One checker serves many scores in turn (reset() between them), so that
// its tables are allocated once.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "check/batch_pipeline.h"
#include "check/check_counts.h"
#include "check/score_report.h"
#include "score/event_coding.h"
#include "score/event_consumer.h"
#include "score/score_event.h"

namespace scorevue {

class EventChecker : public EventConsumer {
 public:
  static constexpr std::size_t kKeys = 256;

  EventChecker();

  ~EventChecker();

  // Ready for a new score. `voices`: the most notes that may sound at once,
  // for the polyphony check. With `helper` (where the build has threads),
  // the batches are checked on a
  // thread of their own while the decoder reads on (for a long score, when
  // a core is free); finish() ends it.
  void reset(std::optional<unsigned> voices, bool helper = false);

  // The decoder's loop only stores each event in a batch; the batch is
  // checked in a loop of its own, with the running figures in registers.
  // A cut-off event and the end of score take a way of their own.
  void event(const ScoreEvent& e) {
    if ((unsigned{e.dataCutOff()} | unsigned{e.delay.cutOff} | unsigned{e.type() == EventType::EndOfScore}) != 0)
        [[unlikely]] {
      // What it needs of the event, copied here, so that the event itself
      // need not be made in memory on the usual way.
      checkAlone({e.offset, e.delay.offset, e.delay.length, e.delay.value, e.byte, e.first, e.second, e.instrument,
                  e.delay.cutOff});
      return;
    }
    *next_++ = {e.offset,
                static_cast<std::uint32_t>(e.delay.value),
                static_cast<std::uint8_t>(e.byte),
                static_cast<std::uint8_t>(e.first),
                static_cast<std::uint8_t>(e.second),
                e.instrument};
    if (next_ == batchEnd_) handOver();
  }

  // After the last event: the figures, and the findings of every count
  // (the notes still sounding among them), unsorted.
  void finish(ScoreReport& report);

  const StreamEnd& streamEnd() const { return end_; }
  // How often each instrument was played (by usage key: percussion notes
  // plus 100), and where first.
  std::uint64_t plays(std::size_t key) const { return instrumentPlays_[key]; }
  std::uint64_t firstPlay(std::size_t key) const { return firstPlay_[key]; }
  // How many notes each channel plays, and where first.
  std::uint64_t channelPlays(std::size_t channel) const { return channelPlays_[channel]; }
  std::uint64_t firstChannelPlay(std::size_t channel) const { return firstChannelPlay_[channel]; }

 private:
  using Compact = CheckedEvent;
  static constexpr std::size_t kBatch = 1024;

  // Checks the batch here, or hands it to the helper.
  void handOver();
  // Hands over the batch and waits for the helper to check all it has.
  void settle();
  // Checks events in order: the running figures and note following in
  // one loop (with the polyphony check or without), the rare things found
  // after it.
  void checkEvents(const Compact* events, std::size_t count);
  template <bool kVoiceLimit>
  void followEvents(const Compact* events, std::size_t count);
  // An event's rare things: the first replay, silent release, play on a
  // channel or play of an instrument, a value to check further.
  void checkRare(const Compact& e, unsigned flags);
  // Checks one event that a cut-off or the end of score sets apart.
  struct AloneEvent {
    std::uint64_t offset, delayOffset;
    std::size_t delayLength;
    DelayValue delayValue;
    int byte, first, second;
    std::uint8_t instrument;
    bool delayCutOff;
  };
  void checkAlone(const AloneEvent& e);
  // The checks of the rarer faults and the end of score.
  void checkFurther(const Compact& e);

  // Time passes with more notes sounding than the voice limit: counted
  // once each time the limit is passed, at the last play.
  void overTheLimit() {
    if (overLimit_ == 0) polyphony_.add(0, lastPlay_);
    polyphony_.value[0] = std::max(polyphony_.value[0], static_cast<int>(voices_));
    overLimit_ = 1;
  }

  // What is followed of each channel and note byte, all in one place: a
  // play's note is its byte's low seven bits, a release's the whole byte,
  // so the upper half holds releases only. The events that are neither play
  // nor release have slots of their own past these, which nothing reads.
  struct NoteSlot {
    std::uint64_t playedAt;  // the last play or release
    // By whether the event is a release: plays while it sounds (replays),
    // releases while it does not (silent releases).
    std::array<std::uint64_t, 2> odd;
    // 32 bits, not 8: a byte would be spilled and read back whole, which stalls.
    std::uint32_t sounding;
  };
  static constexpr std::size_t kNoteSlots = 16 * 256;

  std::array<Compact, kBatch> ownBatch_;  // the batch without a helper
  // The places in a batch of the events with rare things, and what things
  // (a place shifted left, and flags).
  std::unique_ptr<std::uint32_t[]> rare_;
  alignas(64) std::unique_ptr<BatchPipeline> helper_;
  Compact* batch_ = ownBatch_.data();
  Compact* next_ = batch_;  // where the next event goes
  Compact* batchEnd_ = batch_ + kBatch;
  // From here on, what the events change, apart from what the decoder's
  // thread writes for each event above (a cache line of its own each).
  alignas(64) unsigned voiceLimit_ = ~0u;  // no limit: the largest number
  std::uint64_t events_ = 0;
  std::uint64_t ticks_ = 0;
  unsigned voices_ = 0;
  unsigned peakVoices_ = 0;
  unsigned overLimit_ = 0;  // the limit was passed when time last passed
  std::uint64_t lastPlay_ = 0;
  StreamEnd end_;
  std::array<std::uint64_t, 16> channelPlays_{};
  std::array<std::uint64_t, 16> firstChannelPlay_{};  // where its plays count is not 0

  // The large tables are left as they are when the checker is made: reset()
  // clears the slots, and a first offset is read only where its count says
  // it was written (a table never touched costs no memory).
  std::array<NoteSlot, kNoteSlots + 256> slots_;
  std::array<std::uint64_t, kNoteSlots> firstReplay_;         // where its replays count is not 0
  std::array<std::uint64_t, kNoteSlots> firstSilentRelease_;  // the same
  std::array<std::uint64_t, kKeys> instrumentPlays_{};
  std::array<std::uint64_t, kKeys> firstPlay_{};  // where its plays count is not 0
  Counts<128> percussionRange_;
  Counts<kKeys> unknownControllers_;
  Counts<kKeys + 1> valuesAbove127_;  // by controller number, and kKeys for play volumes
  Counts<kKeys> systemEvents_;
  Counts<2> unassigned_;  // types 5 and 7
  Counts<1> polyphony_;   // its value: the most notes sounding at once over the limit
};

}  // namespace scorevue
