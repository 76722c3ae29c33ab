// Sizing the picture from what it holds.
#include "roll/roll_layout.h"

#include <algorithm>
#include <bit>
#include <string>

namespace scorevue {

double RollLayout::noteTop(int channel, int note) const {
  if (channel == kPercussionChannel)
    return percussionTop + kPercussionRowHeight * percussionRow[static_cast<std::size_t>(note)];
  return kTop + kRowHeight * (highNote - note);
}

RollLayout layOutRoll(const RollExtent& extent, std::uint64_t endTick, const RollOptions& options) {
  RollLayout layout;
  layout.ticksPerSecond = options.ticksPerSecond;
  layout.mostAxisLabels = std::max<std::uint64_t>(1, options.mostAxisLabels);
  layout.fromTick = std::min(extent.fromTick, endTick);
  layout.toTick = std::max(layout.fromTick, std::min(extent.toTick, endTick));
  const double seconds = static_cast<double>(layout.toTick - layout.fromTick) / options.ticksPerSecond;
  // By default a three-minute stretch is 2000 pixels wide, a short one is
  // widened to about 600, and a very long one narrowed to what a renderer
  // still opens: the whole picture, labels and margin too, at most
  // kWidestDefault pixels wide.
  const double widened = std::clamp(seconds > 0 ? 600 / seconds : 2000.0 / 180, 2000.0 / 180, 1000.0);
  const double widestPlot = RollLayout::kWidestDefault - RollLayout::kLeft - RollLayout::kRight;
  const double pixelsPerSecond = options.pixelsPerSecond
                                     ? *options.pixelsPerSecond
                                     : std::min(widened, seconds > 0 ? widestPlot / seconds : widened);
  layout.pixelsPerTick = pixelsPerSecond / options.ticksPerSecond;
  layout.plotWidth = std::max(200.0, static_cast<double>(layout.toTick - layout.fromTick) * layout.pixelsPerTick);

  if (extent.highestNote >= 0) {
    layout.highNote = std::min(127, extent.highestNote + RollLayout::kMargin);
    layout.lowNote = std::max(0, extent.lowestNote - RollLayout::kMargin);
  }
  const int melodicRows = layout.highNote >= layout.lowNote ? layout.highNote - layout.lowNote + 1 : 0;
  layout.percussionRow.fill(-1);
  for (int note = 127; note >= 0; --note)  // higher sounds above
    if (extent.percussion.test(static_cast<std::size_t>(note)))
      layout.percussionRow[static_cast<std::size_t>(note)] = layout.percussionRows++;
  layout.percussionTop = RollLayout::kTop + RollLayout::kRowHeight * melodicRows +
                         (melodicRows > 0 && layout.percussionRows > 0 ? RollLayout::kLaneGap : 0);
  layout.axisTop = layout.percussionTop + RollLayout::kPercussionRowHeight * layout.percussionRows + 4;
  layout.legendTop = layout.axisTop + RollLayout::kAxisHeight;
  layout.legendLines = std::popcount(extent.channels);
  layout.width = RollLayout::kLeft + layout.plotWidth + RollLayout::kRight;
  layout.height = layout.legendTop + RollLayout::kLegendLine * layout.legendLines + 10;
  return layout;
}

}  // namespace scorevue
