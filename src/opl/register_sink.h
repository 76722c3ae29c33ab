// Where an OPL driver's register writes go: one or more emulated chips, or
// a recorder in the tests. Each write names its chip, 0 first; on a chip,
// registers 0x000-0x0FF are the first set, 0x100-0x1FF the second (OPL3
// only).
#pragma once

#include <cstdint>

namespace scorevue::opl {

class RegisterSink {
 public:
  virtual ~RegisterSink() = default;
  virtual void write(int chip, std::uint16_t reg, std::uint8_t value) = 0;
};

}  // namespace scorevue::opl
