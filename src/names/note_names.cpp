// Note names: the letter of note mod 12 followed by the octave text of note div 12.
#include <array>
#include <cstddef>

#include "names/names.h"

namespace scorevue {
namespace {

constexpr std::array<std::string_view, 12> kNoteLetters = {"C",  "C#", "D",  "D#", "E",  "F",
                                                           "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<std::string_view, 11> kOctaveTexts = {"-0", "-1", "-2", "-3", "-4", "-5",
                                                           "-6", "-7", "-8", "-9", "-10"};

constexpr std::size_t kNoteCount = kNoteLetters.size() * kOctaveTexts.size();  // 132
constexpr std::size_t kLongestNoteName = 5;                                    // "C#-10"

struct NoteText {
  char text[kLongestNoteName] = {};
  std::size_t length = 0;
};

// Every name is joined once, at compile time, so a lookup is one table read.
constexpr std::array<NoteText, kNoteCount> kNoteNames = [] {
  std::array<NoteText, kNoteCount> names{};
  for (std::size_t note = 0; note < kNoteCount; ++note) {
    NoteText& name = names[note];
    for (char c : kNoteLetters[note % 12]) name.text[name.length++] = c;
    for (char c : kOctaveTexts[note / 12]) name.text[name.length++] = c;
  }
  return names;
}();

}  // namespace

std::string_view noteName(int note) {
  if (note < 0 || static_cast<std::size_t>(note) >= kNoteCount) return kUnknownName;
  const NoteText& name = kNoteNames[static_cast<std::size_t>(note)];
  return {name.text, name.length};
}

}  // namespace scorevue
