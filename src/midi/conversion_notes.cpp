// The wording of the conversion's notes.
#include "midi/conversion_notes.h"

#include <clocale>
#include <cstdio>

#include <locale.h>

#include "score/score_header.h"

namespace scorevue::midi {
namespace {

// Turns the facts of the layout, the timing and the conversion's counters into lines of text.
// conversionNotes runs last, once the counts are final, and appends to one vector, so the order of
// its steps is the order of the lines. Counts of zero give no line. Lists that could grow long are
// capped by these two limits, with the remainder given as a number.
constexpr std::size_t kNamedHangingNotes = 10;
constexpr std::size_t kNamedNumbers = 10;

std::string counted(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "(controller 12)", "(controllers 12, 40 and 200)"; the first few of many.
std::string numbers(const std::bitset<256>& set, const char* one, const char* many) {
  // The set holds distinct numbers while the callers count events, so three events of controller
  // 12 still read "(controller 12)".
  std::vector<std::size_t> list;
  for (std::size_t n = 0; n < set.size(); ++n)
    if (set[n]) list.push_back(n);
  std::string text = std::string("(") + (list.size() == 1 ? one : many) + " ";
  const std::size_t named = std::min(list.size(), kNamedNumbers);
  for (std::size_t i = 0; i < named; ++i) {
    // "and" joins the last number only when the list is complete. With 12 numbers, ten are joined
    // by commas and "and 2 more" closes the list.
    if (i > 0) text += (i + 1 == named && named == list.size()) ? " and " : ", ";
    text += std::to_string(list[i]);
  }
  if (named < list.size()) text += " and " + std::to_string(list.size() - named) + " more";
  return text + ")";
}

// Compares where the header says the score lies with what the file holds. A start past the end
// returns early: there are no events to measure, and the unsigned subtraction below would wrap.
void layoutNotes(const LayoutFacts& layout, const ConversionCounts& counts, std::vector<std::string>& notes) {
  const std::string start = std::to_string(layout.scoreStart);
  if (layout.startPastEnd) {
    notes.push_back("the score start " + start + " lies at or past the end of the file (" +
                    std::to_string(layout.fileSize) + " bytes): the track has no events");
    return;
  }
  if (layout.scoreStart < kHeaderSize)
    notes.push_back("the score start " + start + " lies inside the header");
  else if (layout.scoreStart < layout.listEnd)
    notes.push_back("the score start " + start + " lies inside the instrument list, which ends at " +
                    std::to_string(layout.listEnd));
  // The length runs through the end-of-score byte but not its delay, hence the + 1: a start of 100
  // and an end of score at 299 give 200 bytes. Without an end of score it runs to the end of the
  // file.
  const std::uint64_t held = (counts.endOfScore ? counts.endOffset + 1 : layout.fileSize) - layout.scoreStart;
  if (held != layout.scoreLength)
    notes.push_back("the header's score length is " + std::to_string(layout.scoreLength) + ", the score holds " +
                    std::to_string(held) + (held == 1 ? " byte" : " bytes"));
}

// Names the first notes in slot order, by channel and then by note, and sums up the others: 12
// hanging notes give ten lines and "2 more notes are never released".
void hangingNotes(const ConversionCounts& counts, std::vector<std::string>& notes) {
  const std::size_t hanging = counts.sounding.count();
  std::size_t named = 0;
  for (std::size_t slot = 0; slot < counts.sounding.size() && named < kNamedHangingNotes; ++slot) {
    if (!counts.sounding[slot]) continue;
    // A slot is channel x 128 + note, so slot 188 is note 60 on channel 1.
    notes.push_back("note " + std::to_string(slot % 128) + " on channel " + std::to_string(slot / 128) +
                    " is never released");
    ++named;
  }
  if (hanging > named) notes.push_back(counted(hanging - named, "more note is", "more notes are") + " never released");
}

// "%.6f" with a decimal point, whatever locale a program using the
// library has chosen for its own numbers: the C locale on this thread for
// the one call.
std::string sixPlaces(double value) {
  char text[64];
  const locale_t plain = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  // uselocale changes this thread alone, where setlocale would change the whole process. If
  // newlocale fails, the number is printed in the locale already set.
  const locale_t before = plain != static_cast<locale_t>(nullptr) ? ::uselocale(plain) : static_cast<locale_t>(nullptr);
  std::snprintf(text, sizeof text, "%.6f", value);
  // The earlier locale goes back first, since a locale still in use must not be freed.
  if (plain != static_cast<locale_t>(nullptr)) {
    ::uselocale(before);
    ::freelocale(plain);
  }
  return text;
}

}  // namespace

// Gathers the lines, layout first and hanging notes last. It only reads the counts, so a call made
// before the last event would report notes as hanging that are released later.
std::vector<std::string> conversionNotes(const LayoutFacts& layout, const MidiTiming& timing,
                                         std::uint32_t ticksPerSecond, const ConversionCounts& counts) {
  std::vector<std::string> notes;
  layoutNotes(layout, counts, notes);
  // An exact rate needs no line; otherwise the rate asked for stands beside the one the timing
  // gives.
  if (!timing.exact) {
    notes.push_back("the tick rate " + std::to_string(ticksPerSecond) +
                    " cannot be given exactly: " + sixPlaces(timing.ticksPerSecond) + " ticks a second");
  }
  if (counts.volumesClamped != 0)
    notes.push_back(counted(counts.volumesClamped, "volume above 127 was", "volumes above 127 were") + " set to 127");
  if (counts.valuesClamped != 0)
    notes.push_back(
        counted(counts.valuesClamped, "controller value above 127 was", "controller values above 127 were") +
        " set to 127");
  if (counts.unknownControllers != 0)
    notes.push_back(
        counted(counts.unknownControllers, "controller event with a number", "controller events with numbers") +
        " MUS does not define " + (counts.unknownControllers == 1 ? "was" : "were") + " dropped " +
        numbers(counts.unknownControllerNumbers, "controller", "controllers"));
  if (counts.unknownSystemEvents != 0)
    notes.push_back(counted(counts.unknownSystemEvents, "system event with a number", "system events with numbers") +
                    " MUS does not define " + (counts.unknownSystemEvents == 1 ? "was" : "were") + " dropped " +
                    numbers(counts.unknownSystemNumbers, "system event", "system events"));
  if (counts.type5 != 0)
    notes.push_back(counted(counts.type5, "event of type 5 was", "events of type 5 were") + " dropped");
  if (counts.type7 != 0)
    notes.push_back(counted(counts.type7, "event of type 7 was", "events of type 7 were") + " dropped");
  if (counts.highReleases != 0)
    notes.push_back(counted(counts.highReleases, "release of a note number above 127 was",
                            "releases of note numbers above 127 were") +
                    " dropped");
  if (counts.cutEvent) notes.push_back("the last event is cut off by the end of the file and was dropped");
  if (counts.cutDelay) notes.push_back("the last event's delay is cut off by the end of the file and was left out");
  // With the start past the end, the layout's line has already said that the track has no events.
  if (!counts.endOfScore && !layout.startPastEnd)
    notes.push_back("the score has no end-of-score event: the track ends after the last whole event");
  if (counts.afterEnd != 0)
    notes.push_back(counted(counts.afterEnd, "event after the end of the score was not converted",
                            "events after the end of the score were not converted"));
  hangingNotes(counts, notes);
  return notes;
}

}  // namespace scorevue::midi
