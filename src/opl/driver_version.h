// The three versions of the DMX music driver that the games shipped, and
// the rules in which they differ, side by side: when a voice is taken from
// a sounding note and which one, the order in which a double-voice
// instrument's two voices are keyed on, what the second voice plays on a
// nine-voice card, and whether freeing a second voice frees its partner.
// Everything else the three do alike.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace scorevue::opl {

enum class DriverVersion {
  Doom19,      // Doom, Doom II, Ultimate and Final Doom 1.9, Strife (the default)
  Doom1v1666,  // Doom 1.666
  Doom2v1666,  // Doom II 1.666, Heretic, Hexen
};

// When a note takes a voice from a sounding one.
enum class StealWhen {
  // Only when no voice is free, and one voice at most.
  NoneFree,
  // As long as fewer voices are free than the note needs: two for a
  // double-voice instrument on an OPL3, else one.
  UntilEnoughFree,
  // When every voice is in use; once more when all but one are and the
  // instrument has two voices.
  AllInUseOrOneForADouble,
};

// Which sounding voice is taken.
enum class StealWhich {
  // Scanning the allocation list oldest first, the candidate moves to each
  // voice that is a second voice or on a channel at least as high as the
  // candidate's; the last candidate. The new note's channel is not looked at.
  SecondVoiceOrHighestChannel,
  // The oldest voice on the highest channel.
  OldestOnTheHighestChannel,
  // Leaving out the three newest voices, the one of lowest priority (the
  // first on ties) on a channel at least as high as the new note's; the
  // oldest voice when there is none.
  LowestPriority,
};

struct DriverRules {
  StealWhen stealWhen;
  StealWhich stealWhich;
  // A double-voice instrument keys on its second voice before its first.
  bool secondVoiceFirst;
  // On an OPL2 a double-voice instrument plays its first voice's data on
  // both voices (neither counts as a second voice then).
  bool opl2DoublePlaysFirstVoiceTwice;
  // Freeing a second voice frees the voice after it in the allocation list
  // too (the first voice, keyed on after it); when none follows, nothing.
  bool secondVoiceFreesPartner;
};

// Indexed by DriverVersion.
inline constexpr std::array<DriverRules, 3> kDriverRules = {{
    // Doom 1.9 (Doom, Doom II, Ultimate Doom, Final Doom; Strife).
    {StealWhen::NoneFree, StealWhich::SecondVoiceOrHighestChannel, false, false, false},
    // Doom 1.666.
    {StealWhen::UntilEnoughFree, StealWhich::OldestOnTheHighestChannel, true, true, true},
    // Doom II 1.666, Heretic, Hexen.
    {StealWhen::AllInUseOrOneForADouble, StealWhich::LowestPriority, true, false, true},
}};

constexpr const DriverRules& rulesOf(DriverVersion version) { return kDriverRules[static_cast<std::size_t>(version)]; }

// The versions' names, then the games' names that stand for them.
struct DriverVersionName {
  std::string_view name;
  DriverVersion version;
  std::string_view games;  // for a version's own name; empty for an alias
};

inline constexpr std::array<DriverVersionName, 6> kDriverVersionNames = {{
    {"doom-1.9", DriverVersion::Doom19, "Doom, Doom II, Ultimate Doom and Final Doom 1.9, Strife"},
    {"doom1-1.666", DriverVersion::Doom1v1666, "Doom 1.666"},
    {"doom2-1.666", DriverVersion::Doom2v1666, "Doom II 1.666, Heretic, Hexen"},
    {"heretic", DriverVersion::Doom2v1666, ""},
    {"hexen", DriverVersion::Doom2v1666, ""},
    {"strife", DriverVersion::Doom19, ""},
}};

// A version by its name or a game's, exactly as listed (lower case).
std::optional<DriverVersion> parseDriverVersion(std::string_view name);
// The version's own name: "doom-1.9", "doom1-1.666" or "doom2-1.666".
std::string_view driverVersionName(DriverVersion version);
// The games that shipped it.
std::string_view driverVersionGames(DriverVersion version);

}  // namespace scorevue::opl
