// Short, lower-case messages that name the note, channel, instrument or value.
#include "check/check_messages.h"

#include <array>
#include <string_view>

#include "names/names.h"
#include "score/music_facts.h"

namespace scorevue {
namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

// Builds the digits from the lowest up, each put in front, and pads with zeros to four: 0x2A gives
// "002Ah". Longer values are not cut, so 0x12345 gives "12345h".
std::string hex4(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0 || text.size() < 4);
  return text + "h";
}

// Gives two digits of the low eight bits, without the "h" that hex4 adds: 9 gives "09".
std::string hexByte(std::uint64_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(byte >> 4) & 0xF], kDigits[byte & 0xF]};
}

// The name lookups answer kUnknownName for a number without a name, and the text then stays as it
// came.
std::string named(std::string text, std::string_view name) {
  if (name != kUnknownName) text += " (" + std::string(name) + ")";
  return text;
}

// "note 62 (D-5) on channel 3", or on channel 15 "note 38 (Acoustic Snare)
// on channel 15"; a number that names nothing stands alone.
std::string noteOnChannel(std::uint64_t channel, std::uint64_t note) {
  const int n = static_cast<int>(note);
  // Channel 15 plays percussion, so its notes are named by the instrument that sounds, not by
  // pitch.
  const std::string_view name = channel == kPercussionChannel ? instrumentName(percussionKey(n)) : noteName(n);
  return named("note " + number(note), name) + " on channel " + number(channel);
}

std::string instrument(std::uint64_t key) {
  return named("instrument " + number(key), instrumentName(static_cast<int>(key)));
}

// The trailing underscore keeps the parameter from hiding number(), which is called here. A number
// past the end of the word table is given without a word, so the table is never read out of range.
std::string controller(std::uint64_t number_) {
  const std::string text = "controller " + number(number_);
  return number_ < kControllerWords.size()
             ? text + " (" + std::string(kControllerWords[static_cast<std::size_t>(number_)]) + ")"
             : text;
}

}  // namespace

// Chooses the wording by the check and fills in the finding's numbers. What each of these means
// depends on the check, as the constants in namespace finding set out, so whoever fills the values
// and the case here must agree on their order.
std::string findingMessage(const Finding& f) {
  const auto& v = f.values;
  using namespace finding;
  switch (f.check) {
    case Check::NotMus:
      // Only kTooShort is tested for; another value reads as the missing magic.
      return v[0] == kTooShort ? "not a MUS score: the file is shorter than 16 bytes"
                               : "not a MUS score: the file does not begin with the MUS magic";
    case Check::ScoreStart: {
      const std::string start = "score start " + hex4(v[0]) + " lies ";
      if (v[1] == kInHeader) return start + "inside the header";
      // The list's end, v[2], is used only for this reason. In the next one the list is cut, and
      // the message gives no end for it.
      if (v[1] == kInList) return start + "inside the instrument list, which ends at " + hex4(v[2]);
      if (v[1] == kInCutList) return start + "inside the instrument list, which the end of the file cuts";
      return start + "at or past the end of the file";
    }
    case Check::CutOff:
      // v[1] is an entry count here but an event byte in the next line; for a cut delay, the last
      // return, it is not used.
      if (v[0] == kCutList) return "the end of the file cuts the instrument list (" + number(v[1]) + " entries)";
      if (v[0] == kCutEvent) return "the end of the file cuts the data of the event " + hexByte(v[1]);
      return "the end of the file cuts a delay";
    case Check::NoEnd: return "no end-of-score event before the end of the file";
    case Check::ScoreLength:
      return "score length " + number(v[0]) + " differs from the " + number(v[1]) +
             " bytes from the score start through the end of score";
    case Check::TooLong: return "the score is " + number(v[0]) + " bytes, over 65535";
    case Check::AfterEnd:
      return number(v[0]) + (v[0] == 1 ? " byte follows" : " bytes follow") + " the end of the score";
    case Check::HangingNote:
      return noteOnChannel(v[0], v[1]) + " still sounds at the end of the " + (v[2] == kEndOfScore ? "score" : "file");
    case Check::UnlistedInstrument: return instrument(v[0]) + " is played but not in the instrument list";
    // A secondary count of 0 is left out, and the noun follows the sum of both counts: 1 and 0
    // give "1 primary channel", 3 and 2 give "3 primary and 2 secondary channels".
    case Check::ChannelCount: {
      const std::string primary = number(v[1]) + " primary";
      const std::string counts = v[2] == 0 ? primary : primary + " and " + number(v[2]) + " secondary";
      return "channel " + number(v[0]) + " lies outside the header's " + counts +
             (v[1] + v[2] == 1 ? " channel" : " channels") + ": the original driver plays it as percussion";
    }
    case Check::ValueRange:
      // kVolume is 256, more than a byte can hold, so it cannot be mistaken for a controller
      // number held in one. Values {256, 200} give "play volume 200 is above 127"; any other first
      // value is named as a controller.
      return (v[0] == kVolume ? std::string("play volume") : controller(v[0]) + " value") + " " + number(v[1]) +
             " is above 127";
    case Check::UnknownController: return "controller " + number(v[0]) + " is not defined";
    case Check::UnknownSystemEvent: return "system event " + number(v[0]) + " is not defined";
    case Check::UnassignedEvent: return "event type " + number(v[0]) + " is not assigned";
    case Check::Empty: return "the score plays no note";
    case Check::Polyphony: return number(v[0]) + " notes sound at once, over the limit of " + number(v[1]);
    case Check::UnusedInstrument: return instrument(v[0]) + " is in the instrument list but never played";
    case Check::PercussionRange: return "percussion note " + number(v[0]) + " on channel 15 has no percussion sound";
    case Check::ReleaseNotSounding: return "release of " + noteOnChannel(v[0], v[1]) + ", which does not sound";
    case Check::ReplayedNote: return noteOnChannel(v[0], v[1]) + " is played again while it sounds";
    case Check::MidiDropped: return "the conversion to MUS drops something";             // the report has its text
    case Check::MidiDamaged: return "a MIDI track is cut off or damaged";                // the report has its text
    case Check::BendRange: return "a MIDI channel bends with another pitch-bend range";  // the report has its text
    case Check::MidiFormat0: return "a MIDI file of format 0, on which the DOS game's converter corrupts its memory";
  }
  // Reached only when the check matches none of the cases, since each of them returns; the message
  // is then empty.
  return {};
}

}  // namespace scorevue
