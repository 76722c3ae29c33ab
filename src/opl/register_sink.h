// Where an OPL driver's register writes go: the emulated chip, or a
// recorder in the tests. Registers 0x000-0x0FF are the first set, 0x100-0x1FF
// the second (OPL3 only).
#pragma once

#include <cstdint>

namespace scorevue::opl {

class RegisterSink {
 public:
  virtual ~RegisterSink() = default;
  virtual void write(std::uint16_t reg, std::uint8_t value) = 0;
};

}  // namespace scorevue::opl
