// The emulated OPL3 chip (Nuked OPL3, inside libadplug) at its own rate:
// each register write lands at once, between the frames the caller has
// generated, and every frame is one native sample of both outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct _opl3_chip;

namespace scorevue::audio {

// The chip's sample rate: 3.579545 MHz / 72.
inline constexpr std::uint32_t kChipRate = 49716;

class NukedChip final {
 public:
  // A chip just reset: every register 0, OPL2 mode.
  NukedChip();
  ~NukedChip();
  NukedChip(const NukedChip&) = delete;
  NukedChip& operator=(const NukedChip&) = delete;

  // Applies the write now: the next frame generated hears it.
  void write(std::uint16_t reg, std::uint8_t value);
  // Whether every operator's envelope has reached its end, so that nothing
  // sounds until the next key-on.
  bool silent() const;
  // Renders `frames` native frames, interleaved: output A, output B.
  void generate(std::int16_t* stereo, std::size_t frames);

 private:
  struct ChipDeleter {
    void operator()(_opl3_chip* chip) const;
  };
  std::unique_ptr<_opl3_chip, ChipDeleter> chip_;
};

}  // namespace scorevue::audio
