// Drum-set names by bank number, as Roland GS sound modules number them.
#include <array>

#include "names/names.h"

namespace scorevue {
namespace {

struct DrumSet {
  int number;
  std::string_view name;
};

constexpr std::array<DrumSet, 10> kDrumSets = {{
    {0, "Standard"},
    {8, "Room"},
    {16, "Power"},
    {24, "Electronic"},
    {25, "TR-808"},
    {32, "Jazz"},
    {40, "Brush"},
    {48, "Orchestra"},
    {56, "SFX"},
    {127, "CM-64/32L"},
}};

}  // namespace

std::optional<std::string_view> drumSetName(int number) {
  for (const DrumSet& set : kDrumSets)
    if (set.number == number) return set.name;
  return std::nullopt;
}

}  // namespace scorevue
