// How the driver turns a note's volume and its channel's volume into the
// carrier's total level: both through the volume curve, multiplied, and
// taken from 63 (the silent level).
#pragma once

#include <cstdint>

#include "opl/dmx_tables.h"
#include "opl/opl_registers.h"

namespace scorevue::opl {

inline constexpr int kHighestVolume = 127;
// The game's music volume at the menu's loudest: its slider's 15 steps of 8.
// Every channel's volume is clipped at the music volume.
inline constexpr int kGameMusicVolume = 120;

// Both volumes 0-127.
constexpr std::uint8_t carrierLevel(int noteVolume, int channelVolume) {
  const int channel = 2 * (kVolumeCurve[static_cast<std::size_t>(channelVolume)] + 1);
  const int loudness = (kVolumeCurve[static_cast<std::size_t>(noteVolume)] * channel) >> 9;
  return static_cast<std::uint8_t>(kSilentLevel - loudness);
}

}  // namespace scorevue::opl
