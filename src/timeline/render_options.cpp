// The driver's options of a render.
#include "timeline/render_options.h"

namespace scorevue::play {

// Starts from the driver's defaults and overrides four of them. Only Opl3 selects OPL3 mode;
// SoundFont gets OPL2, as Opl does.
opl::DriverOptions driverOptions(const RenderOptions& options) {
  opl::DriverOptions driver;
  driver.mode = options.synth == SynthKind::Opl3 ? opl::OplMode::Opl3 : opl::OplMode::Opl2;
  driver.version = options.driverVersion;
  driver.musicVolume = options.musicVolume;
  driver.chips = options.chips;
  return driver;
}

}  // namespace scorevue::play
