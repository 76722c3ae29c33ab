// An OPL chip that makes sound: register writes in, frames out at the
// chip's own rate. The cores that emulate one, and the list that makes
// them by name, are in chips/; the driver and the playback know only this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scorevue::opl {

// The rate of a real chip: its 3.579545 MHz clock over 72 cycles a sample.
inline constexpr std::uint32_t kNativeRate = 49716;

class OplChip {
 public:
  virtual ~OplChip() = default;

  // Applies a write now, between the frames made before and after it.
  // Registers 0x100-0x1FF are the second set, which only an OPL3 has: an
  // OPL2 ignores writes to them.
  virtual void write(std::uint16_t reg, std::uint8_t value) = 0;
  // Makes `frames` frames at rate(), interleaved: output A, output B. A
  // chip that is an OPL2 gives the same on both.
  virtual void generate(std::int16_t* stereo, std::size_t frames) = 0;
  // Frames a second.
  virtual std::uint32_t rate() const = 0;
  // The core's name, as --emulator takes it.
  virtual std::string_view name() const = 0;
  // Whether the chip is an OPL3: a second register set, 18 voices, two
  // outputs that the channels' output bits choose.
  virtual bool opl3() const = 0;
  // Whether every envelope has reached its end, so that nothing sounds
  // until the next key-on; false where the core cannot tell.
  virtual bool silent() const { return false; }
};

}  // namespace scorevue::opl
