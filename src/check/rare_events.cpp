// The event checker's ways with rare events: one that a cut-off or the end
// of score sets apart, and one with a value to check further.
#include "check/event_checker.h"
#include "score/music_facts.h"

namespace scorevue {

void EventChecker::checkAlone(const AloneEvent& e) {
  settle();  // the events before it first
  if (e.first == kEndOfFile || e.second == kEndOfFile) {
    ++events_;
    if (!end_.cutOff) end_ = {false, 0, 0, true, e.offset, false, e.byte};
    return;  // the end of the file: no delay follows
  }
  const Compact alone = {e.offset,
                         static_cast<std::uint32_t>(e.delayValue),
                         static_cast<std::uint8_t>(e.byte),
                         static_cast<std::uint8_t>(e.first),
                         static_cast<std::uint8_t>(e.second),
                         e.instrument};
  checkEvents(&alone, 1);
  if (e.delayCutOff && !end_.cutOff) {
    end_.cutOff = true;
    end_.cutAt = e.delayOffset;
    end_.cutDelay = true;
  }
  if (splitEventByte(e.byte).type == EventType::EndOfScore) {
    end_.endOfScore = true;
    end_.endByte = e.offset;
    end_.after = e.offset + 1 + e.delayLength;
  }
}

void EventChecker::checkFurther(const Compact& e) {
  const std::size_t first = e.first;
  switch (static_cast<EventType>((e.byte >> 4) & 7)) {
    case EventType::PlayNote:
      if (playHasVolume(e.first) && e.second > 127) valuesAbove127_.add(kKeys, e.offset, e.second);
      if ((e.byte & 15) == kPercussionChannel && !hasPercussionSound(playedNote(e.first)))
        percussionRange_.add(static_cast<std::size_t>(playedNote(e.first)), e.offset);
      break;
    case EventType::SystemEvent: systemEvents_.add(first, e.offset); break;
    case EventType::Controller:
      if (!isController(e.first)) unknownControllers_.add(first, e.offset);
      if (e.second > 127) valuesAbove127_.add(first, e.offset, e.second);
      break;
    case EventType::Unassigned5: unassigned_.add(0, e.offset); break;
    case EventType::Unassigned7: unassigned_.add(1, e.offset); break;
    default: break;  // the end of score is met by checkAlone
  }
}

}  // namespace scorevue
