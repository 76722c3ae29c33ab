// Turning the event checker's tallies into findings with their messages.
#include "check/event_checker.h"

#include <string>
#include <string_view>

#include "names/names.h"

namespace scorevue {
namespace {

constexpr std::array<std::string_view, 10> kControllerNames = {
    "instrument", "bank",         "modulation",   "volume",        "pan",
    "expression", "reverb depth", "chorus depth", "sustain pedal", "soft pedal",
};

// "note 62 (D-5)", or for channel 15 "note 38 (Acoustic Snare)"; a number
// that names nothing stands alone.
std::string noteText(int channel, int note) {
  const std::string_view name = channel == kPercussionChannel ? instrumentName(note + 100) : noteName(note);
  std::string text = "note " + std::to_string(note);
  if (name != kUnknownName) text += " (" + std::string(name) + ")";
  return text;
}

void add(std::vector<Finding>& findings, Check check, const Tally& tally, std::string message) {
  if (tally.count == 0) return;
  findings.push_back({check, true, tally.first, std::move(message), tally.count});
}

}  // namespace

void EventChecker::finish(ScoreReport& report, std::vector<Finding>& findings) {
  timePasses(1);  // the notes still sounding at the end sound on
  report.events = events_;
  report.notes = notes_;
  report.peakVoices = peakVoices_;
  report.ticks = ticks_;

  const std::string_view endText = end_.endOfScore ? "score" : "file";
  for (int channel = 0; channel < 16; ++channel) {
    for (int note = 0; note < 128; ++note) {
      const std::size_t at = slot(channel, note);
      if (sounding_[at])
        findings.push_back({Check::HangingNote, true, playedAt_[at],
                            noteText(channel, note) + " on channel " + std::to_string(channel) +
                                " still sounds at the end of the " + std::string(endText),
                            1});
      add(findings, Check::ReplayedNote, replayed_[at],
          noteText(channel, note) + " on channel " + std::to_string(channel) + " is played again while it sounds");
    }
    for (int note = 0; note < 256; ++note)
      add(findings, Check::ReleaseNotSounding,
          releasedSilent_[static_cast<std::size_t>(channel) * 256 + static_cast<std::size_t>(note)],
          "release of " + noteText(channel, note) + " on channel " + std::to_string(channel) +
              ", which does not sound");
  }
  for (int note = 0; note < 128; ++note)
    add(findings, Check::PercussionRange, percussionRange_[static_cast<std::size_t>(note)],
        "percussion note " + std::to_string(note) + " on channel 15 has no percussion sound");
  add(findings, Check::ValueRange, volumes_, "play volume " + std::to_string(volumes_.value) + " is above 127");
  for (std::size_t number = 0; number < kKeys; ++number) {
    const std::string name = "controller " + std::to_string(number);
    const std::string named =
        number < kControllerNames.size() ? name + " (" + std::string(kControllerNames[number]) + ")" : name;
    add(findings, Check::ValueRange, controllerValues_[number],
        named + " value " + std::to_string(controllerValues_[number].value) + " is above 127");
    add(findings, Check::UnknownController, unknownControllers_[number], name + " is not defined");
    add(findings, Check::UnknownSystemEvent, systemEvents_[number],
        "system event " + std::to_string(number) + " is not defined");
  }
  add(findings, Check::UnassignedEvent, unassigned_[0], "event type 5 is not assigned");
  add(findings, Check::UnassignedEvent, unassigned_[1], "event type 7 is not assigned");
  add(findings, Check::Polyphony, polyphony_,
      std::to_string(polyphony_.value) + " notes sound at once, more than " + std::to_string(voiceLimit_) + " voices");
}

}  // namespace scorevue
