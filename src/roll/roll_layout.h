// Where everything of a piano roll goes, from its extent: time runs left to
// right, melodic notes bottom to top one row each, the percussion lane below
// them one row per sound used, then the time axis and the legend.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "roll/roll_extent.h"
#include "roll/roll_options.h"

namespace scorevue {

struct RollLayout {
  static constexpr double kLeft = 170;  // room for the row labels
  static constexpr double kRight = 20;
  static constexpr double kTop = 40;  // the title line
  static constexpr double kRowHeight = 6;
  static constexpr double kPercussionRowHeight = 9;
  static constexpr double kLaneGap = 12;
  static constexpr double kAxisHeight = 34;
  static constexpr double kLegendLine = 18;
  static constexpr int kMargin = 2;  // rows of margin around the notes used
  // The widest picture, unless a scale is given: SVG renderers refuse
  // pictures of 32768 pixels and more (librsvg, for one).
  static constexpr double kWidestDefault = 32000;

  std::uint64_t fromTick = 0;  // the stretch drawn
  std::uint64_t toTick = 0;
  std::uint32_t ticksPerSecond = 140;
  std::uint64_t mostAxisLabels = 5000;
  double pixelsPerTick = 0;
  double plotWidth = 0;
  int highNote = -1;  // the melodic rows, from the top; none when highNote < lowNote
  int lowNote = 0;
  std::array<int, 128> percussionRow{};  // by note; -1 where not drawn
  int percussionRows = 0;
  double percussionTop = 0;
  double axisTop = 0;
  double legendTop = 0;
  int legendLines = 0;
  double width = 0;
  double height = 0;

  double x(std::uint64_t tick) const {
    const std::uint64_t clipped = tick < fromTick ? fromTick : tick > toTick ? toTick : tick;
    return kLeft + static_cast<double>(clipped - fromTick) * pixelsPerTick;
  }
  double noteTop(int channel, int note) const;
  double noteHeight(int channel) const { return channel == kPercussionChannel ? kPercussionRowHeight : kRowHeight; }
};

// `endTick`: where the score ends.
RollLayout layOutRoll(const RollExtent& extent, std::uint64_t endTick, const RollOptions& options);

}  // namespace scorevue
