// The event decoder: from the score start to the end of the file, or to
// the first end of score, each event as a ScoreEvent, handed to a consumer.
// It keeps the current instrument of each channel.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "score/event_consumer.h"
#include "score/event_steps.h"
#include "score/event_window.h"
#include "score/music_facts.h"
#include "score/score_event.h"
#include "score/score_file.h"
#include "score/wrapping.h"

namespace scorevue {

// How far the decoder goes: to the end of the file (a listing shows what
// lies after the end of score), or to the first end of score, whose delay
// is the last thing read (a consumer that plays or checks the score).
enum class DecodeUntil { EndOfFile, EndOfScore };

class EventDecoder {
 public:
  // Seeks `file` to the score start; an offset past the end gives no events.
  EventDecoder(ScoreFile& file, std::uint64_t scoreStart, DecodeUntil until = DecodeUntil::EndOfFile);

  // Decodes as far as the decoder goes, or until the consumer stops (which
  // it may be asked only once per block).
  template <DecoderConsumer Consumer>
  void decode(Consumer& consumer) {
    if (until_ == DecodeUntil::EndOfScore)
      decodeUntil<true>(consumer);
    else
      decodeUntil<false>(consumer);
  }

  std::uint8_t currentInstrument(int channel) const {
    return static_cast<std::uint8_t>(instruments_[static_cast<std::size_t>(channel & 0x0F)]);
  }

 private:
  template <bool kToTheEndOfScore, class Consumer>
  void decodeUntil(Consumer& consumer);
  // Where the decoding goes to the end of score, it leaves that to decodeOne.
  template <bool kToTheEndOfScore, class Consumer>
  void decodeInBlock(Consumer& consumer);
  // The next event read byte by byte, for events near the block's end, past
  // the end of the file, or with long delays; false at the end of the file.
  bool decodeOne(ScoreEvent& event);
  void readData(ScoreEvent& event);
  void readDelay(ScoreDelay& delay);

  // A controller 0 event sets its channel's instrument to its value.
  // With a mask, not a branch, which the random data would mispredict.
  std::uint16_t followInstrument(int byte, int first, int second) {
    std::uint16_t& instrument = instruments_[static_cast<std::size_t>(byte & 0x0F)];
    const unsigned change = unsigned{(byte & 0x70) == 0x40} & unsigned{first == kInstrumentController};
    const unsigned mask = 0u - change;
    instrument = static_cast<std::uint16_t>((instrument & ~mask) | (static_cast<unsigned>(second) & 0xFFu & mask));
    return instrument;
  }

  // The time of the next event, and how many delays came before it.
  void advance(const ScoreEvent& event) {
    time_ = wrappingAdd32(time_, event.delay.value);
    delays_ += event.last() ? 1u : 0u;
  }

  static constexpr bool endsScore(int byte) { return splitEventByte(byte).type == EventType::EndOfScore; }

  ScoreFile& file_;
  DecodeUntil until_;
  std::int32_t time_ = 0;
  std::uint64_t delays_ = 0;
  // 16 bits wide, so that its stores are not taken to touch a consumer's counters.
  std::array<std::uint16_t, 16> instruments_{};
  std::vector<std::uint8_t> longDelay_;  // a delay's bytes that do not lie in one block
  // The steps from the bytes at stepsFrom_ onwards (stepCount_ of them),
  // which depend on nothing but the file's bytes.
  std::array<std::uint8_t, 512> steps_;
  std::uint64_t stepsFrom_ = 0;
  std::size_t stepCount_ = 0;
};

template <bool kToTheEndOfScore, class Consumer>
void EventDecoder::decodeUntil(Consumer& consumer) {
  ScoreEvent event;
  while (!file_.atEnd() && !consumer.stopped()) {
    if (file_.buffered(window::kWindow)) {
      decodeInBlock<kToTheEndOfScore>(consumer);
      if (consumer.stopped()) return;
    }
    if (!decodeOne(event)) return;
    if (consumer.wants(event.byte)) consumer.event(event);
    advance(event);
    if (kToTheEndOfScore && endsScore(event.byte)) return;
  }
}

// Goes through the events that lie, with their delays, wholly in the block
// from one word each, up to the last eight bytes of the block, a delay
// longer than four bytes, or an end of score where the decoding ends there
// (all of which have no step). The steps from event to event are worked out
// ahead, a few hundred bytes at a time, so that each next event is one load
// away; the rest of an event's decoding is not on that chain. The time and
// the count of delays stay in registers meanwhile.
template <bool kToTheEndOfScore, class Consumer>
void EventDecoder::decodeInBlock(Consumer& consumer) {
  const std::uint8_t* const begin = file_.buffered(window::kWindow);
  const std::size_t last = file_.available() - window::kWindow;  // the last offset with a whole window
  const std::uint64_t base = file_.position();
  // The steps worked out before hold from here on when they reach here.
  if (base < stepsFrom_ || base - stepsFrom_ >= stepCount_) stepCount_ = 0;
  // The index of `at`'s step, where stepCount_ is not 0 (and so below it).
  std::size_t step = stepCount_ == 0 ? 0 : static_cast<std::size_t>(base - stepsFrom_);
  std::size_t at = 0;
  std::int32_t time = time_;
  std::uint64_t delays = delays_;
  while (true) {
    if (step >= stepCount_) {
      if (at > last) break;
      stepsFrom_ = base + at;
      stepCount_ = std::min(steps_.size(), last - at + 1);
      window::computeSteps<kToTheEndOfScore>(begin + at, stepCount_, steps_.data());
      step = 0;
    }
    const unsigned entry = steps_[step];
    const unsigned length = entry & window::kStepMask;
    if (length == 0) break;  // a delay longer than four bytes, or the end of score where decoding ends
    const unsigned eventLength = entry >> window::kStepBits;
    const window::WindowEvent w = window::eventOfLengths(begin + at, eventLength, length - eventLength);
    const std::uint16_t instrument = followInstrument(w.byte, w.first, w.second);
    if (consumer.wants(w.byte)) {
      ScoreEvent event;
      event.offset = base + at;
      event.byte = w.byte;
      event.first = w.first;
      event.second = w.second;
      event.instrument = static_cast<std::uint8_t>(instrument);
      event.delay.offset = event.offset + w.length;
      event.delay.bytes = begin + at + w.length;
      event.delay.length = w.delay.length;
      event.delay.value = w.delay.value;
      event.time = time;
      event.delaysBefore = delays;
      consumer.event(event);
    }
    at += length;
    step += length;
    time = wrappingAdd32(time, w.delay.value);
    delays += static_cast<unsigned>(w.byte) >> 7;
  }
  time_ = time;
  delays_ = delays;
  file_.skip(at);
}

}  // namespace scorevue
