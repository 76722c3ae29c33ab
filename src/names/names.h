// The fixed naming tables of the tool: instruments, percussion sounds,
// drum sets and notes. The lookups have no state and never fail.
#pragma once

#include <optional>
#include <string_view>

namespace scorevue {

// The name every lookup falls back to.
inline constexpr std::string_view kUnknownName = "*Unknown*";

// Keys 0-127 are General MIDI programs, 135-181 are percussion notes 35-81
// plus 100. The key is taken as an unsigned 16-bit number, so a negative key
// (such as the end-of-file value) is a large one and names "*Unknown*".
std::string_view instrumentName(int key);

// The Roland GS drum-set name of a bank (drum-set program) number, if it has one.
std::optional<std::string_view> drumSetName(int number);

// Letter and octave, such as "C#-4", for notes 0-131; "*Unknown*" for any
// other number, which has no octave text.
std::string_view noteName(int note);

}  // namespace scorevue
