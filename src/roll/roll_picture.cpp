// The SVG text of a piano roll.
#include "roll/roll_picture.h"

#include <charconv>
#include <cmath>

#include "check/json_text.h"
#include "names/names.h"
#include "roll/roll_colours.h"

namespace scorevue {
namespace {

// The axis step, in seconds: the first that leaves room for its labels.
std::uint64_t axisStep(double pixelsPerSecond) {
  static constexpr std::uint64_t kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 18000};
  for (std::uint64_t step : kSteps)
    if (static_cast<double>(step) * pixelsPerSecond >= 70) return step;
  std::uint64_t step = 36000;
  while (static_cast<double>(step) * pixelsPerSecond < 70) step *= 2;
  return step;
}

}  // namespace

void RollPicture::number(std::uint64_t value) {
  char* at = out_.claim(24);
  if (at == nullptr) return;
  out_.commit(std::to_chars(at, at + 24, value).ptr);
}

void RollPicture::number(double value) {
  const auto tenths = static_cast<std::uint64_t>(std::llround(std::max(0.0, value) * 10));
  number(tenths / 10);
  if (tenths % 10 != 0) {
    out_.append(".");
    number(tenths % 10);
  }
}

void RollPicture::text(std::string_view raw) {
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t length = utf8SequenceLength(raw, at);
    const char c = raw[at];
    if (length == 0 || (length == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t')) {
      out_.append("\xEF\xBF\xBD");  // no XML character: U+FFFD
      at += length == 0 ? 1 : length;
      continue;
    }
    if (c == '&') {
      out_.append("&amp;");
    } else if (c == '<') {
      out_.append("&lt;");
    } else if (c == '>') {
      out_.append("&gt;");
    } else if (c == '"') {
      out_.append("&quot;");
    } else {
      out_.append(raw.substr(at, length));
    }
    at += length;
  }
}

void RollPicture::begin(std::string_view name, std::uint64_t endTick) {
  const RollLayout& l = layout_;
  out_.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
  number(l.width);
  out_.append("\" height=\"");
  number(l.height);
  out_.append("\" viewBox=\"0 0 ");
  number(l.width);
  out_.append(" ");
  number(l.height);
  out_.append("\" font-family=\"sans-serif\" font-size=\"10\">\n<style>\n");
  for (int channel = 0; channel < 16; ++channel) {
    out_.append(".ch");
    number(static_cast<std::uint64_t>(channel));
    out_.append("{fill:");
    out_.append(kChannelColours[static_cast<std::size_t>(channel)]);
    out_.append("}\n");
  }
  out_.append(".hanging{stroke:");
  out_.append(kHangingColour);
  out_.append(";stroke-width:1.5;stroke-dasharray:3 2}\n.grid{stroke:#d8d8d8;stroke-width:1}\n</style>\n");
  out_.append("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n<text x=\"10\" y=\"22\" font-size=\"14\">");
  text(name);
  out_.append(" \xE2\x80\x94 ");  // an em dash
  out_.append(playingTimeText(endTick, l.ticksPerSecond));
  out_.append(" \xE2\x80\x94 ");
  number(extent_.notes);
  out_.append(extent_.notes == 1 ? " note</text>\n" : " notes</text>\n");

  // The melodic rows: a line and a label at each C.
  const double right = RollLayout::kLeft + l.plotWidth;
  for (int note = l.highNote; note >= l.lowNote; --note) {
    if (note % 12 != 0) continue;
    const double bottom = l.noteTop(0, note) + RollLayout::kRowHeight;
    out_.append("<line class=\"grid\" x1=\"");
    number(RollLayout::kLeft);
    out_.append("\" x2=\"");
    number(right);
    out_.append("\" y1=\"");
    number(bottom);
    out_.append("\" y2=\"");
    number(bottom);
    out_.append("\"/><text x=\"");
    number(RollLayout::kLeft - 6);
    out_.append("\" y=\"");
    number(bottom);
    out_.append("\" text-anchor=\"end\">");
    text(noteName(note));
    out_.append("</text>\n");
  }
  // The percussion lane: a label for each sound.
  for (int note = 127; note >= 0; --note) {
    if (l.percussionRow[static_cast<std::size_t>(note)] < 0) continue;
    out_.append("<text x=\"");
    number(RollLayout::kLeft - 6);
    out_.append("\" y=\"");
    number(l.noteTop(kPercussionChannel, note) + RollLayout::kPercussionRowHeight - 1);
    out_.append("\" text-anchor=\"end\" font-size=\"8\">");
    const std::string_view sound = instrumentName(note + 100);
    if (sound == kUnknownName) {
      out_.append("note ");
      number(static_cast<std::uint64_t>(note));
    } else {
      text(sound);
    }
    out_.append("</text>\n");
  }
  out_.append("<g>\n");
}

void RollPicture::note(const RollNote& n) {
  if (!extent_.shows(n)) return;
  const RollLayout& l = layout_;
  const double x = l.x(n.start);
  const double width = std::max(1.0, l.x(n.end) - x);
  out_.append("<rect class=\"note ch");
  number(static_cast<std::uint64_t>(n.channel));
  out_.append(n.hanging ? " hanging\" x=\"" : "\" x=\"");
  number(x);
  out_.append("\" y=\"");
  number(l.noteTop(n.channel, n.note));
  out_.append("\" width=\"");
  number(width);
  out_.append("\" height=\"");
  number(l.noteHeight(n.channel));
  // Never so faint that a quiet note disappears.
  out_.append("\" fill-opacity=\"");
  number(0.35 + 0.65 * n.volume / 127.0);
  out_.append("\"><title>");
  const bool percussion = n.channel == kPercussionChannel;
  text(percussion ? instrumentName(n.note + 100) : noteName(n.note));
  out_.append(", channel ");
  number(static_cast<std::uint64_t>(n.channel));
  out_.append(", ");
  text(percussion ? std::string_view("percussion") : instrumentName(n.instrument));
  out_.append(", volume ");
  number(static_cast<std::uint64_t>(n.volume));
  out_.append(", ");
  out_.append(playingTimeText(n.start, l.ticksPerSecond));
  out_.append(" to ");
  out_.append(playingTimeText(n.end, l.ticksPerSecond));
  out_.append(n.hanging ? ", still sounding at the end</title></rect>\n" : "</title></rect>\n");
}

void RollPicture::end() {
  const RollLayout& l = layout_;
  out_.append("</g>\n");
  // The time axis, from the start of the stretch.
  const double y = l.axisTop;
  out_.append("<line stroke=\"#000000\" x1=\"");
  number(RollLayout::kLeft);
  out_.append("\" x2=\"");
  number(RollLayout::kLeft + l.plotWidth);
  out_.append("\" y1=\"");
  number(y);
  out_.append("\" y2=\"");
  number(y);
  out_.append("\"/>\n");
  const double pixelsPerSecond = l.pixelsPerTick * l.ticksPerSecond;
  const std::uint64_t step = axisStep(pixelsPerSecond);
  const std::uint64_t fromSecond = (l.fromTick + l.ticksPerSecond - 1) / l.ticksPerSecond;
  const std::uint64_t toSecond = l.toTick / l.ticksPerSecond;
  const bool minutes = toSecond >= 60;
  for (std::uint64_t second = (fromSecond + step - 1) / step * step; second <= toSecond; second += step) {
    const double x = l.x(second * l.ticksPerSecond);
    out_.append("<line stroke=\"#000000\" x1=\"");
    number(x);
    out_.append("\" x2=\"");
    number(x);
    out_.append("\" y1=\"");
    number(y);
    out_.append("\" y2=\"");
    number(y + 5);
    out_.append("\"/><text x=\"");
    number(x);
    out_.append("\" y=\"");
    number(y + 16);
    out_.append("\" text-anchor=\"middle\">");
    if (minutes) {
      number(second / 60);
      out_.append(second % 60 < 10 ? ":0" : ":");
      number(second % 60);
    } else {
      number(second);
      out_.append(" s");
    }
    out_.append("</text>\n");
  }
  // The legend: each channel that plays, its colour and its instruments.
  double line = l.legendTop + 12;
  for (int channel = 0; channel < 16; ++channel) {
    if (((extent_.channels >> channel) & 1) == 0) continue;
    out_.append("<rect class=\"ch");
    number(static_cast<std::uint64_t>(channel));
    out_.append("\" x=\"10\" y=\"");
    number(line - 9);
    out_.append("\" width=\"14\" height=\"10\"/><text x=\"30\" y=\"");
    number(line);
    out_.append("\">channel ");
    number(static_cast<std::uint64_t>(channel));
    if (channel == kPercussionChannel) {
      out_.append(": percussion");
    } else {
      const char* separator = ": ";
      for (std::size_t key = 0; key < 256; ++key) {
        if (!extent_.instruments[static_cast<std::size_t>(channel)].test(key)) continue;
        out_.append(separator);
        separator = ", ";
        const std::string_view name = instrumentName(static_cast<int>(key));
        if (name == kUnknownName) {
          out_.append("instrument ");
          number(static_cast<std::uint64_t>(key));
        } else {
          text(name);
        }
      }
    }
    out_.append("</text>\n");
    line += RollLayout::kLegendLine;
  }
  out_.append("</svg>\n");
}

}  // namespace scorevue
