// Writes a piano roll as a standalone SVG: the frame (title, rows and their
// labels) first, then each note as it is handed over, then the time axis and
// the legend.
#pragma once

#include <cstdint>
#include <string_view>

#include "listing/output_buffer.h"
#include "roll/roll_extent.h"
#include "roll/roll_layout.h"

namespace scorevue {

class RollPicture {
 public:
  RollPicture(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent)
      : out_(out), layout_(layout), extent_(extent) {}

  // The SVG's start: `name` as given, and the playing time of the score.
  void begin(std::string_view name, std::uint64_t endTick);
  // One note rectangle, with its title; notes outside the stretch are left out.
  void note(const RollNote& n);
  // The time axis, the legend and the SVG's end.
  void end();

 private:
  void number(double value);  // to a tenth
  void number(std::uint64_t value);
  void text(std::string_view raw);  // as XML character data

  OutputBuffer& out_;
  const RollLayout& layout_;
  const RollExtent& extent_;
};

}  // namespace scorevue
