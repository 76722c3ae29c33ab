// The SVG text of a piano roll.
#include "roll/roll_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <future>
#include <memory>

#include "names/names.h"
#include "roll/roll_colours.h"
#include "text/tick_time.h"
#include "text/xml_text.h"

namespace scorevue {
namespace {

void writeNumber(OutputBuffer& out, std::uint64_t value) {
  char* at = out.claim(24);
  if (at == nullptr) return;
  out.commit(std::to_chars(at, at + 24, value).ptr);
}

void writeTenths(OutputBuffer& out, double value) {
  const auto tenths = static_cast<std::uint64_t>(std::max(0.0, value) * 10 + 0.5);
  writeNumber(out, tenths / 10);
  if (tenths % 10 != 0) {
    char* at = out.claim(2);
    if (at == nullptr) return;
    at[0] = '.';
    at[1] = static_cast<char>('0' + tenths % 10);
    out.commit(at + 2);
  }
}

// The axis step, in seconds: the first that leaves room for its labels,
// and gives no more than a few thousand of them.
std::uint64_t axisStep(double pixelsPerSecond, std::uint64_t seconds) {
  const auto roomy = [&](std::uint64_t step) {
    return static_cast<double>(step) * pixelsPerSecond >= 70 && seconds / step <= 5000;
  };
  static constexpr std::uint64_t kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 18000};
  for (std::uint64_t step : kSteps)
    if (roomy(step)) return step;
  std::uint64_t step = 36000;
  while (!roomy(step)) step *= 2;
  return step;
}

// An opacity, to a hundredth: "1", ".9", ".35".
std::string opacityText(double value) {
  const auto hundredths = static_cast<unsigned>(std::clamp(value, 0.0, 1.0) * 100 + 0.5);
  if (hundredths >= 100) return "1";
  std::string text = {'.', static_cast<char>('0' + hundredths / 10)};
  if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  return text;
}

// A length to a tenth, as writeTenths writes it.
std::string tenthsText(double value) {
  const auto tenths = static_cast<std::uint64_t>(std::max(0.0, value) * 10 + 0.5);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += {'.', static_cast<char>('0' + tenths % 10)};
  return text;
}

}  // namespace

RollPicture::RollPicture(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent)
    : out_(out), layout_(layout), extent_(extent) {
  for (int note = 0; note < 128; ++note) {
    noteNames_[static_cast<std::size_t>(note)] = xmlText(noteName(note));
    soundNames_[static_cast<std::size_t>(note)] = xmlText(instrumentName(note + 100));
  }
  for (int key = 0; key < 256; ++key) instrumentNames_[static_cast<std::size_t>(key)] = xmlText(instrumentName(key));

  // The parts of a note's rectangle that its channel, row or volume fix,
  // made once: each note then writes only its place, its length and times.
  for (int channel = 0; channel < 16; ++channel) {
    rectStarts_[static_cast<std::size_t>(channel)] = "<rect class=\"note ch" + std::to_string(channel);
    channelTexts_[static_cast<std::size_t>(channel)] = ", channel " + std::to_string(channel) + ", ";
  }
  for (int note = 0; note < 128; ++note) {
    const auto row = [&](int channel) {
      return "\" y=\"" + tenthsText(layout.noteTop(channel, note)) + "\" height=\"" +
             tenthsText(layout.noteHeight(channel)) + "\" x=\"";
    };
    noteRows_[static_cast<std::size_t>(note)] = row(0);
    if (layout.percussionRow[static_cast<std::size_t>(note)] >= 0)
      soundRows_[static_cast<std::size_t>(note)] = row(kPercussionChannel);
    // Never so faint that a quiet note disappears.
    opacities_[static_cast<std::size_t>(note)] =
        "\" fill-opacity=\"" + opacityText(0.35 + 0.65 * note / 127.0) + "\"><title>";
  }
}

void RollPicture::time(std::uint64_t ticks) { appendTickTime(out_, ticks, layout_.ticksPerSecond); }

void RollPicture::number(std::uint64_t value) { writeNumber(out_, value); }
void RollPicture::number(double value) { writeTenths(out_, value); }

void RollPicture::nameOr(std::string_view name, std::string_view word, std::uint64_t value) {
  if (name != kUnknownName) {
    text(name);
    return;
  }
  out_.append(word);
  number(value);
}

void RollPicture::text(std::string_view raw) { appendXmlText(out_, raw); }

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
  time(endTick);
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
    nameOr(instrumentName(note + 100), "note ", static_cast<std::uint64_t>(note));
    out_.append("</text>\n");
  }
  out_.append("<g>\n");
}

void RollPicture::note(const RollNote& n) {
  if (!extent_.shows(n)) return;
  pending_.push_back(n);
  if (pending_.size() == kBatch) submit();
}

// The notes are written in batches, each on a thread of its own, and the
// texts come out in the order of the notes.
void RollPicture::submit() {
  if (pending_.empty()) return;
  auto notes = std::make_shared<std::vector<RollNote>>(std::move(pending_));
  pending_.clear();
  pending_.reserve(kBatch);
  writing_.push_back(std::async(std::launch::async, [this, notes] {
    std::string text;
    text.reserve(notes->size() * 192);
    {
      OutputBuffer out(text);
      for (const RollNote& n : *notes) writeNote(out, n);
    }
    return text;
  }));
  while (writing_.size() > kInFlight) writeOldest();
}

void RollPicture::writeOldest() {
  out_.append(writing_.front().get());
  writing_.pop_front();
}

void RollPicture::writeNote(OutputBuffer& out, const RollNote& n) const {
  const RollLayout& l = layout_;
  const double x = l.x(n.start);
  const double width = std::max(1.0, l.x(n.end) - x);
  const bool percussion = n.channel == kPercussionChannel;
  const auto note = static_cast<std::size_t>(n.note);
  const auto channel = static_cast<std::size_t>(n.channel);
  out.append(rectStarts_[channel]);
  if (n.hanging) out.append(" hanging");
  out.append(percussion ? soundRows_[note] : noteRows_[note]);
  writeTenths(out, x);
  out.append("\" width=\"");
  writeTenths(out, width);
  out.append(opacities_[static_cast<std::size_t>(n.volume & 0x7F)]);
  out.append(percussion ? soundNames_[note] : noteNames_[note]);
  out.append(channelTexts_[channel]);
  out.append(percussion ? std::string_view("percussion")
                        : std::string_view(instrumentNames_[static_cast<std::size_t>(n.instrument & 0xFF)]));
  out.append(", volume ");
  writeNumber(out, static_cast<std::uint64_t>(n.volume));
  out.append(", ");
  appendTickTime(out, n.start, l.ticksPerSecond);
  out.append(" to ");
  appendTickTime(out, n.end, l.ticksPerSecond);
  out.append(n.hanging ? ", still sounding at the end</title></rect>\n" : "</title></rect>\n");
}

void RollPicture::end() {
  if (writing_.empty()) {
    // A score of one batch or less is written here: no thread is worth it.
    for (const RollNote& n : pending_) writeNote(out_, n);
    pending_.clear();
  }
  submit();
  while (!writing_.empty()) writeOldest();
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
  const std::uint64_t fromSecond = (l.fromTick + l.ticksPerSecond - 1) / l.ticksPerSecond;
  const std::uint64_t toSecond = l.toTick / l.ticksPerSecond;
  const std::uint64_t step = axisStep(pixelsPerSecond, toSecond - std::min(fromSecond, toSecond));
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
        nameOr(instrumentName(static_cast<int>(key)), "instrument ", static_cast<std::uint64_t>(key));
      }
    }
    out_.append("</text>\n");
    line += RollLayout::kLegendLine;
  }
  out_.append("</svg>\n");
}

}  // namespace scorevue
