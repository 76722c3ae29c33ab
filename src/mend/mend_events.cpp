// Mending the event stream: what the checks find in the events, put right.
#include "mend/mend_events.h"

#include <array>
#include <cstdint>
#include <optional>

#include "score/music_facts.h"

namespace scorevue::mend {
namespace {

// Rebuilds the event list in one pass and adds a note for each kind of change. Events move from
// the stream into a new list up to the first end of score; on the way, unknown ones are dropped
// with their delay carried to a neighbour, and high values are clamped. The end is held aside, so
// that releases for notes still sounding can go in before it. The stream gets the new list only
// when that is complete.
inline constexpr int kHighestValue = 127;
inline constexpr int kEndOfScoreByte = joinEventByte({false, EventType::EndOfScore, 0});
// A slot is channel * 256 + note: channel 2, note 60 is slot 572, and 572 / 256 and 572 % 256 give
// the two back.
inline constexpr std::size_t kNoteSlots = 16 * 256;  // by channel and note byte

int eventByte(bool last, EventType type, int channel) { return joinEventByte({last, type, channel}); }

// Why an event is dropped, by the check that finds it.
enum class Drop { Keep, Unassigned, UnknownController, UnknownSystemEvent };

// The result also indexes the `dropped` counts in mendEvents.
Drop dropOf(const StreamEvent& event) {
  switch (event.type()) {
    case EventType::Unassigned5:
    case EventType::Unassigned7: return Drop::Unassigned;
    case EventType::Controller: return isController(event.data[0]) ? Drop::Keep : Drop::UnknownController;
    case EventType::SystemEvent: return isSystemEvent(event.data[0]) ? Drop::Keep : Drop::UnknownSystemEvent;
    default: return Drop::Keep;
  }
}

// A play's volume or a controller's value above 127 set to 127; whether it was.
bool clampValue(StreamEvent& event) {
  const bool hasValue =
      (event.type() == EventType::PlayNote && playHasVolume(event.data[0])) || event.type() == EventType::Controller;
  // The second data byte is looked at only once the event is known to carry a value.
  if (!hasValue || event.data[1] <= kHighestValue) return false;
  event.data[1] = kHighestValue;
  return true;
}

// A dropped event's delay added to the event before it.
void carryDelay(StreamEvent& before, const StreamEvent& dropped) {
  // The delay counts only if last() holds, so this must be read before the 0x80 bit is set below.
  // A delay of 10 followed by a dropped 5 becomes 15; an event without a delay just takes the 5.
  before.delay = before.last() ? before.delay + dropped.delay : dropped.delay;
  before.byte |= 0x80;
  // `delayBytes` is left as it was, so this flag marks that `delay` was changed apart from it.
  before.delayChanged = true;
}

// The releases of the notes still sounding after the events, by channel and note.
std::vector<StreamEvent> releasesOfHangingNotes(const std::vector<StreamEvent>& events) {
  // One flag per slot, not a count: a note played twice and never released gets a single release.
  std::array<bool, kNoteSlots> sounding{};
  for (const StreamEvent& event : events) {
    const std::size_t channel = static_cast<std::size_t>(event.channel()) * 256;
    if (event.type() == EventType::PlayNote)
      sounding[channel + static_cast<std::size_t>(playedNote(event.data[0]))] = true;
    if (event.type() == EventType::ReleaseNote)
      sounding[channel + static_cast<std::size_t>(releasedNote(event.data[0]))] = false;
  }
  std::vector<StreamEvent> releases;
  for (std::size_t at = 0; at < kNoteSlots; ++at) {
    if (!sounding[at]) continue;
    StreamEvent release;
    // Not marked as last, so the releases add no time and fall together with the end of the score.
    release.byte = eventByte(false, EventType::ReleaseNote, static_cast<int>(at / 256));
    release.data = {static_cast<std::uint8_t>(at % 256)};
    releases.push_back(std::move(release));
  }
  return releases;
}

}  // namespace

// Only a count of 1 takes `one`: "1 value", but "0 values" and "3 values".
std::string counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void mendEvents(EventStream& stream, std::vector<std::string>& notes) {
  if (stream.cutEvent) notes.push_back("dropped the cut-off last event [cut-off]");
  if (stream.cutDelay) {
    // `cutDelay` must come with at least one event, as back() needs one. Clearing the delay before
    // the loop also means that, if this event is itself dropped, no partial delay is carried over.
    StreamEvent& last = stream.events.back();
    last.byte &= 0x7F;
    last.delayBytes.clear();
    last.delay = 0;
    notes.push_back("dropped the cut-off delay of the last event [cut-off]");
  }

  std::vector<StreamEvent> kept;
  kept.reserve(stream.events.size() + 1);
  std::size_t clamped = 0;
  // One count per Drop value, so a new enumerator needs a larger array. The Keep count stays 0.
  std::array<std::size_t, 4> dropped{};
  std::optional<StreamEvent> end;
  for (StreamEvent& event : stream.events) {
    if (event.type() == EventType::EndOfScore) {
      end = std::move(event);
      // Whatever follows the first end of score is left out of the new list.
      break;
    }
    const Drop drop = dropOf(event);
    if (drop == Drop::Keep) {
      if (clampValue(event)) ++clamped;
      kept.push_back(std::move(event));
      continue;
    }
    ++dropped[static_cast<std::size_t>(drop)];
    // Without a delay the event takes up no time, so nothing has to be carried.
    if (!event.last()) continue;
    if (!kept.empty()) {
      carryDelay(kept.back(), event);
    } else {
      // A pitch wheel at its centre, which changes nothing, keeps the time.
      StreamEvent neutral = std::move(event);
      // The moved event keeps its channel and delay; only its byte and data are replaced. Later
      // dropped events then find `kept` filled and add their delays to this one.
      neutral.byte = eventByte(true, EventType::PitchWheel, neutral.channel());
      neutral.data = {static_cast<std::uint8_t>(kPitchWheelCentre)};
      kept.push_back(std::move(neutral));
    }
  }

  // Worked out from the kept events before the end is appended, so the releases land between the
  // last of them and the end.
  const std::vector<StreamEvent> releases = releasesOfHangingNotes(kept);
  kept.insert(kept.end(), releases.begin(), releases.end());
  if (!end) {
    end.emplace();
    end->byte = kEndOfScoreByte;
    notes.push_back("added the missing end of the score after the last whole event [no-end]");
  }
  kept.push_back(std::move(*end));
  stream.events = std::move(kept);

  if (!releases.empty())
    notes.push_back("released " + counted(releases.size(), "note", "notes") +
                    " still sounding at the end of the score [hanging-note]");
  if (clamped != 0)
    notes.push_back("clamped " + counted(clamped, "value", "values") + " above 127 to 127 [value-range]");
  // A count of 0 makes the condition false, so no note is written for that kind.
  if (const std::size_t n = dropped[static_cast<std::size_t>(Drop::UnknownController)])
    notes.push_back("dropped " + counted(n, "event", "events") +
                    " with a controller number of 10 or more [unknown-controller]");
  if (const std::size_t n = dropped[static_cast<std::size_t>(Drop::UnknownSystemEvent)])
    notes.push_back("dropped " + counted(n, "system event", "system events") +
                    " outside 10 to 14 [unknown-system-event]");
  if (const std::size_t n = dropped[static_cast<std::size_t>(Drop::Unassigned)])
    notes.push_back("dropped " + counted(n, "event", "events") + " of type 5 or 7 [unassigned-event]");
}

}  // namespace scorevue::mend
