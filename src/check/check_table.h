// The named checks of scorecheck, their severities and one-line
// descriptions, as constant data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace scorevue {

// The numbers rise with the severity, so comparing two values compares how serious they are.
enum class Severity : std::uint8_t { Info = 0, Warning = 1, Error = 2 };

std::string_view severityName(Severity severity);
std::optional<Severity> findSeverity(std::string_view name);

// The order carries meaning twice: each value is the index of its row in kChecks, and
// sortFindings() uses it to order findings at the same offset. A new check needs its row at the
// same position in the table and a higher kCheckCount.
enum class Check : std::uint8_t {
  NotMus,
  ScoreStart,
  CutOff,
  NoEnd,
  ScoreLength,
  TooLong,
  AfterEnd,
  HangingNote,
  UnlistedInstrument,
  ChannelCount,
  ValueRange,
  UnknownController,
  UnknownSystemEvent,
  UnassignedEvent,
  Empty,
  Polyphony,
  UnusedInstrument,
  PercussionRange,
  ReleaseNotSounding,
  ReplayedNote,
  // From here on the checks concern MIDI input; neither ScoreChecker::check() nor
  // EventChecker::finish() adds them.
  MidiDropped,
  MidiDamaged,
  BendRange,
  MidiFormat0,
};
// Must equal the number of enumerators: the last, MidiFormat0, is 23. With too small a count, the
// table's extra rows do not compile. With too large a count, the rows left over are zero-filled
// and read as NotMus, which the static_assert in check_table.cpp rejects.
inline constexpr std::size_t kCheckCount = 24;

// `check` repeats the row's own index, so that the order of the table can be verified at compile
// time. The views point at string literals, which live as long as the program.
struct CheckInfo {
  Check check;
  std::string_view name;
  Severity severity;
  std::string_view description;
};

// Rows stand in the order of the enumerators. The names are what findCheck() matches, character
// for character, so changing one changes what a caller must pass.
inline constexpr std::array<CheckInfo, kCheckCount> kChecks = {{
    {Check::NotMus, "not-mus", Severity::Error, "the file is shorter than 16 bytes or lacks the MUS magic"},
    {Check::ScoreStart, "score-start", Severity::Error,
     "the score start lies inside the header or the instrument list, or at or past the end of the file"},
    {Check::CutOff, "cut-off", Severity::Error, "the end of the file cuts the instrument list, an event or a delay"},
    {Check::NoEnd, "no-end", Severity::Error, "no end-of-score event before the end of the file"},
    {Check::ScoreLength, "score-length", Severity::Warning,
     "the header's score length differs from the bytes from the score start through the end of score"},
    {Check::TooLong, "too-long", Severity::Warning, "the score is over 65535 bytes, more than its 16-bit fields hold"},
    {Check::AfterEnd, "after-end", Severity::Warning, "bytes follow the end-of-score event"},
    {Check::HangingNote, "hanging-note", Severity::Warning, "a note still sounds at the end of the score"},
    {Check::UnlistedInstrument, "unlisted-instrument", Severity::Warning,
     "an instrument is played that the instrument list does not hold"},
    {Check::ChannelCount, "channel-count", Severity::Warning,
     "a channel outside the header's primary and secondary channels plays notes, which the original driver plays as "
     "percussion"},
    {Check::ValueRange, "value-range", Severity::Warning, "a play volume or a controller value above 127"},
    {Check::UnknownController, "unknown-controller", Severity::Warning, "a controller number of 10 or more"},
    {Check::UnknownSystemEvent, "unknown-system-event", Severity::Warning, "a system event outside 10 to 14"},
    {Check::UnassignedEvent, "unassigned-event", Severity::Warning, "an event of type 5 or 7"},
    {Check::Empty, "empty", Severity::Warning, "the score plays no note"},
    {Check::Polyphony, "polyphony", Severity::Warning,
     "more notes sound at once than --voices says (only with --voices)"},
    {Check::UnusedInstrument, "unused-instrument", Severity::Info,
     "the instrument list holds an instrument that is never played"},
    {Check::PercussionRange, "percussion-range", Severity::Info,
     "channel 15 plays a note outside 35 to 81, which has no percussion sound"},
    {Check::ReleaseNotSounding, "release-not-sounding", Severity::Info, "a release of a note that does not sound"},
    {Check::ReplayedNote, "replayed-note", Severity::Info, "a play of a note that already sounds on that channel"},
    {Check::MidiDropped, "midi-dropped", Severity::Info, "what the conversion to MUS leaves out"},
    {Check::MidiDamaged, "midi-damaged", Severity::Error,
     "a MIDI track is cut off or damaged: what could be read was converted"},
    {Check::BendRange, "bend-range", Severity::Warning,
     "a MIDI channel bends with a pitch-bend range (RPN 0) other than the 2 semitones of MUS"},
    {Check::MidiFormat0, "midi-format-0", Severity::Error,
     "a MIDI lump of format 0, on which the DOS game's converter corrupts its memory (only with --vanilla)"},
}};

// The checks of what only the DOS game does, reported only with --vanilla.
constexpr bool onlyWithVanilla(Check check) { return check == Check::MidiFormat0; }

// Indexes without a bounds check, so the argument must be one of the enumerators, not a number
// cast from elsewhere. The reference is to constant data and stays valid.
constexpr const CheckInfo& checkInfo(Check check) { return kChecks[static_cast<std::size_t>(check)]; }

// Gives nullopt for a name that no row holds.
std::optional<Check> findCheck(std::string_view name);

}  // namespace scorevue
