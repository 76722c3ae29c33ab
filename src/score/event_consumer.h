// What the event decoder hands its events to. A consumer derives from
// EventConsumer and hides what it needs: event() for each event, in file
// order; wants() to be handed only the events whose event byte it names
// (the others are decoded and followed, but never made into values);
// stopped() to end the decoding early (asked at least once per block).
// The decoder is a template over the consumer, so its calls are inlined.
#pragma once

#include <concepts>

#include "score/score_event.h"

namespace scorevue {

struct EventConsumer {
  bool wants(int /*eventByte*/) const { return true; }
  void event(const ScoreEvent&) {}
  bool stopped() const { return false; }
};

// What the decoder takes: a consumer with the three calls, whose event() is
// its own, not the base's that does nothing (which a misspelt one leaves).
template <class Consumer>
concept DecoderConsumer = requires(Consumer& consumer, const Consumer& asked, const ScoreEvent& event, int eventByte) {
  { asked.wants(eventByte) } -> std::convertible_to<bool>;
  consumer.event(event);
  { asked.stopped() } -> std::convertible_to<bool>;
}
&&!std::same_as<decltype(&Consumer::event), decltype(&EventConsumer::event)>;

// Hands each event to two consumers in turn; stops when either stops.
template <class First, class Second>
class BothConsumers : public EventConsumer {
 public:
  BothConsumers(First& first, Second& second) : first_(first), second_(second) {}
  bool wants(int eventByte) const { return first_.wants(eventByte) || second_.wants(eventByte); }
  void event(const ScoreEvent& event) {
    if (first_.wants(event.byte)) first_.event(event);
    if (second_.wants(event.byte)) second_.event(event);
  }
  bool stopped() const { return first_.stopped() || second_.stopped(); }

 private:
  First& first_;
  Second& second_;
};

}  // namespace scorevue
