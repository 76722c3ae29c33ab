// What the event decoder hands its events to. A consumer derives from
// EventConsumer and hides what it needs: event() for each event, in file
// order; stopped() to end the decoding early (checked after each event).
// The decoder is a template over the consumer, so its calls are inlined.
#pragma once

#include "score/score_event.h"

namespace scorevue {

struct EventConsumer {
  void event(const ScoreEvent&) {}
  bool stopped() const { return false; }
};

// Hands each event to two consumers in turn; stops when either stops.
template <class First, class Second>
class BothConsumers : public EventConsumer {
 public:
  BothConsumers(First& first, Second& second) : first_(first), second_(second) {}
  void event(const ScoreEvent& event) {
    first_.event(event);
    second_.event(event);
  }
  bool stopped() const { return first_.stopped() || second_.stopped(); }

 private:
  First& first_;
  Second& second_;
};

}  // namespace scorevue
