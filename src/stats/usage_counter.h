// A consumer of the event decoder that counts plays, releases and delays in
// the usage tables.
#pragma once

#include "score/event_consumer.h"
#include "stats/usage_tables.h"

namespace scorevue {

class UsageCounter : public EventConsumer {
 public:
  explicit UsageCounter(UsageTables& tables) : tables_(tables) {}

  void event(const ScoreEvent& event) {
    const EventType type = event.type();
    if (type == EventType::PlayNote) tables_.playNote(usageKey(event.channel(), event.first, event.instrument));
    if (type == EventType::ReleaseNote) tables_.releaseNote(usageKey(event.channel(), event.first, event.instrument));
    tables_.delay(event.delay.value);
  }

 private:
  UsageTables& tables_;
};

}  // namespace scorevue
