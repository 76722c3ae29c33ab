// How a score is rendered: which synthesizer and how the music driver
// plays, at what rates, which stretch of it, how many times, and how it
// ends.
#pragma once

#include <cstdint>
#include <optional>

#include "opl/dmx_driver.h"
#include "opl/dmx_volume.h"
#include "opl/driver_version.h"
#include "sound_choices/chip_core.h"

namespace scorevue::play {

enum class SynthKind { Opl, Opl3, SoundFont };

struct RenderOptions {
  SynthKind synth = SynthKind::Opl;
  // The FM driver: the version whose rules it plays by; the music volume
  // every channel's volume is clipped at, 0-127 (the game's loudest is the
  // default; 127 clips nothing); and the chips, 1-6, each with the voices
  // of one (the game had one: more is an extension).
  opl::DriverVersion driverVersion = opl::DriverVersion::Doom19;
  int musicVolume = opl::kGameMusicVolume;
  int chips = 1;
  // An event on a channel the score's header does not name plays on the
  // percussion channel, as the game's driver played it (for every
  // synthesizer); false plays every channel as written.
  bool headerChannels = true;
  // The FM synthesizer's sound: the emulated chip; its output as it comes
  // (`raw`), or, as a sound card's output stage gave it, with its offset
  // from zero taken away; on an OPL3 the sides put right, or swapped as the
  // game's driver sent them.
  chips::ChipCore emulator = chips::ChipCore::Nuked;
  bool raw = false;
  bool swappedStereo = false;
  std::uint32_t sampleRate = 44100;    // of the output, 8000 to 192000
  std::uint32_t ticksPerSecond = 140;  // of the score, 1 to 65535
  std::uint64_t fromMilliseconds = 0;  // of the whole rendering, loops included
  std::optional<std::uint64_t> toMilliseconds;
  unsigned loops = 1;  // the score played this many times
  // A loop-tagged rendering: two passes of the score and no tails, the loop
  // over the second (with no --from, --to, --fade or loops of its own).
  bool loopTags = false;
  std::uint64_t fadeMilliseconds = 0;  // the music fades out over its last stretch
  // A loop of the score is cut at this length (a damaged score's delays
  // can run for years).
  std::uint64_t longestMilliseconds = 20ull * 60 * 1000;
  // The whole rendering, loops included, is cut at this length: 90 minutes
  // of 192 kHz stereo at 16 bits stay within what a WAV file can hold.
  std::uint64_t longestRenderingMilliseconds = 90ull * 60 * 1000;
  // After the music, the release tails play until a stretch is silent, or
  // for this long at most; the last stretch of them fades to nothing.
  std::uint64_t longestTailMilliseconds = 10000;
  std::uint64_t tailFadeMilliseconds = 50;
  // The resampling and the sink's writes run on a thread of their own,
  // beside the synthesizer; false runs them on the caller's, for the same
  // output (where many short renderings would start a thread each).
  bool outputThread = true;
};

// The driver's options a render asks for: OPL2 or OPL3, the driver
// version, the music volume, the chips.
opl::DriverOptions driverOptions(const RenderOptions& options);

}  // namespace scorevue::play
