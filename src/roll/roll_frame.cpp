// The frame of a piano roll's SVG, all but its notes.
#include "roll/roll_frame.h"

#include <algorithm>

#include "names/names.h"
#include "roll/roll_colours.h"
#include "roll/svg_number.h"
#include "score/music_facts.h"
#include "text/tick_time.h"
#include "text/xml_text.h"

namespace scorevue {
namespace {

// An int would fit both overloads equally well and not compile, so callers cast channels and notes
// to std::uint64_t.
void number(OutputBuffer& out, std::uint64_t value) { appendWhole(out, value); }
void number(OutputBuffer& out, double value) { appendTenths(out, value); }

// A sound's name, or where it has none, `word` and its number.
void nameOr(OutputBuffer& out, std::string_view name, std::string_view word, std::uint64_t value) {
  // The name is escaped, `word` is not: it has to be free of markup and bring its own space, as in
  // "note 35".
  if (name != kUnknownName) {
    appendXmlText(out, name);
    return;
  }
  out.append(word);
  appendWhole(out, value);
}

// The axis step, in seconds: the first that leaves room for its labels,
// and gives no more than `most` of them.
std::uint64_t axisStep(double pixelsPerSecond, std::uint64_t seconds, std::uint64_t most) {
  // At 10 pixels a second over 600 seconds with `most` at 20, steps up to 5 are too narrow, 10 and
  // 15 divide the time into 60 and 40, and 30 is taken: 300 pixels wide, and 600 / 30 = 20.
  const auto roomy = [&](std::uint64_t step) {
    return static_cast<double>(step) * pixelsPerSecond >= 70 && seconds / step <= most;
  };
  static constexpr std::uint64_t kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 18000};
  for (std::uint64_t step : kSteps)
    if (roomy(step)) return step;
  // Beyond five hours the step doubles from ten. pixelsPerSecond has to be above zero, or no step
  // would be wide enough and the loop would not end.
  std::uint64_t step = 36000;
  while (!roomy(step)) step *= 2;
  return step;
}

}  // namespace

// Leaves the svg element and a group open: the notes' rectangles go in next, and writeRollEnd()
// closes both. The two calls need the same layout and extent, so that rows, axis and legend agree.
void writeRollStart(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent, std::string_view name,
                    std::uint64_t endTick) {
  const RollLayout& l = layout;
  out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
  number(out, l.width);
  out.append("\" height=\"");
  number(out, l.height);
  out.append("\" viewBox=\"0 0 ");
  number(out, l.width);
  out.append(" ");
  number(out, l.height);
  out.append("\" font-family=\"sans-serif\" font-size=\"10\">\n<style>\n");
  // The rectangles of NoteRects carry a class but no fill of their own, so their colour, like that
  // of the legend's boxes, comes from here.
  for (int channel = 0; channel < 16; ++channel) {
    out.append(".ch");
    number(out, static_cast<std::uint64_t>(channel));
    out.append("{fill:");
    out.append(kChannelColours[static_cast<std::size_t>(channel)]);
    out.append("}\n");
  }
  out.append(".hanging{stroke:");
  out.append(kHangingColour);
  out.append(";stroke-width:1.5;stroke-dasharray:3 2}\n.grid{stroke:#d8d8d8;stroke-width:1}\n</style>\n");
  // The background comes ahead of the other shapes, since SVG paints later elements over earlier
  // ones.
  out.append("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n<text x=\"10\" y=\"22\" font-size=\"14\">");
  appendXmlText(out, name);
  out.append(" \xE2\x80\x94 ");  // an em dash
  appendTickTime(out, endTick, l.ticksPerSecond);
  out.append(" \xE2\x80\x94 ");
  // Counts the notes of the stretch drawn, while the time before it is the whole score's.
  number(out, extent.notes);
  out.append(extent.notes == 1 ? " note</text>\n" : " notes</text>\n");

  // The melodic rows: a line and a label at each C.
  const double right = RollLayout::kLeft + l.plotWidth;
  for (int note = l.highNote; note >= l.lowNote; --note) {
    if (note % 12 != 0) continue;
    // Channel 0 stands for any melodic channel, as they share their rows. The line runs along the
    // lower edge of C's row, between it and the B below.
    const double bottom = l.noteTop(0, note) + RollLayout::kRowHeight;
    out.append("<line class=\"grid\" x1=\"");
    number(out, RollLayout::kLeft);
    out.append("\" x2=\"");
    number(out, right);
    out.append("\" y1=\"");
    number(out, bottom);
    out.append("\" y2=\"");
    number(out, bottom);
    out.append("\"/><text x=\"");
    number(out, RollLayout::kLeft - 6);
    out.append("\" y=\"");
    number(out, bottom);
    out.append("\" text-anchor=\"end\">");
    appendXmlText(out, noteName(note));
    out.append("</text>\n");
  }
  // The percussion lane: a label for each sound.
  for (int note = 127; note >= 0; --note) {
    if (l.percussionRow[static_cast<std::size_t>(note)] < 0) continue;
    out.append("<text x=\"");
    number(out, RollLayout::kLeft - 6);
    out.append("\" y=\"");
    number(out, l.noteTop(kPercussionChannel, note) + RollLayout::kPercussionRowHeight - 1);
    out.append("\" text-anchor=\"end\" font-size=\"8\">");
    nameOr(out, instrumentName(percussionKey(note)), "note ", static_cast<std::uint64_t>(note));
    out.append("</text>\n");
  }
  out.append("<g>\n");
}

void writeRollEnd(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent) {
  const RollLayout& l = layout;
  out.append("</g>\n");
  // The time axis, from the start of the stretch.
  const double y = l.axisTop;
  out.append("<line stroke=\"#000000\" x1=\"");
  number(out, RollLayout::kLeft);
  out.append("\" x2=\"");
  number(out, RollLayout::kLeft + l.plotWidth);
  out.append("\" y1=\"");
  number(out, y);
  out.append("\" y2=\"");
  number(out, y);
  out.append("\"/>\n");
  const double pixelsPerSecond = l.pixelsPerTick * l.ticksPerSecond;
  // Rounded up here and down for the end, so that labels stay inside the stretch: at 140 ticks a
  // second, ticks 150 to 1000 give seconds 2 to 7.
  const std::uint64_t fromSecond = (l.fromTick + l.ticksPerSecond - 1) / l.ticksPerSecond;
  const std::uint64_t toSecond = l.toTick / l.ticksPerSecond;
  // Ticks 150 to 200 would give seconds 2 and 1; std::min makes that a length of 0 where the
  // unsigned subtraction would wrap, and the loop below then writes no label.
  const std::uint64_t step = axisStep(pixelsPerSecond, toSecond - std::min(fromSecond, toSecond), l.mostAxisLabels);
  // Starts at a multiple of the step, so labels fall on round times: from second 7 with a step of
  // 5, the first is 10.
  for (std::uint64_t second = (fromSecond + step - 1) / step * step; second <= toSecond; second += step) {
    const double x = l.x(second * l.ticksPerSecond);
    out.append("<line stroke=\"#000000\" x1=\"");
    number(out, x);
    out.append("\" x2=\"");
    number(out, x);
    out.append("\" y1=\"");
    number(out, y);
    out.append("\" y2=\"");
    number(out, y + 5);
    out.append("\"/><text x=\"");
    number(out, x);
    out.append("\" y=\"");
    number(out, y + 16);
    out.append("\" text-anchor=\"middle\">");
    // Minutes and seconds, for a short score as for one of hours: "0:05", "97:30".
    number(out, second / 60);
    out.append(second % 60 < 10 ? ":0" : ":");
    number(out, second % 60);
    out.append("</text>\n");
  }
  // The legend: each channel that plays, its colour and its instruments.
  double line = l.legendTop + 12;
  for (int channel = 0; channel < 16; ++channel) {
    // RollExtent::note() sets this bit and the instrument's together, so a melodic channel listed
    // here has at least one instrument to name.
    if (((extent.channels >> channel) & 1) == 0) continue;
    out.append("<rect class=\"ch");
    number(out, static_cast<std::uint64_t>(channel));
    out.append("\" x=\"10\" y=\"");
    // `line` is the text's baseline; the box, 10 high, reaches from 9 above it to 1 below.
    number(out, line - 9);
    out.append("\" width=\"14\" height=\"10\"/><text x=\"30\" y=\"");
    number(out, line);
    out.append("\">channel ");
    number(out, static_cast<std::uint64_t>(channel));
    if (channel == kPercussionChannel) {
      out.append(": percussion");
    } else {
      const char* separator = ": ";
      for (std::size_t key = 0; key < 256; ++key) {
        if (!extent.instruments[static_cast<std::size_t>(channel)].test(key)) continue;
        out.append(separator);
        separator = ", ";
        nameOr(out, instrumentName(static_cast<int>(key)), "instrument ", static_cast<std::uint64_t>(key));
      }
    }
    out.append("</text>\n");
    line += RollLayout::kLegendLine;
  }
  out.append("</svg>\n");
}

}  // namespace scorevue
