// A note's rectangle: its place, its length and its title.
#include "roll/note_rects.h"

#include <algorithm>

#include "names/names.h"
#include "roll/svg_number.h"
#include "score/music_facts.h"
#include "text/tick_time.h"
#include "text/xml_text.h"

namespace scorevue {
namespace {

// The part of a rectangle its row fixes: its y and height.
std::string rowText(double top, double height) {
  return "\" y=\"" + tenthsText(top) + "\" height=\"" + tenthsText(height) + "\" x=\"";
}

}  // namespace

NoteRects::Pieces::Pieces() {
  for (int note = 0; note < 128; ++note) {
    notes[static_cast<std::size_t>(note)] = xmlText(noteName(note));
    sounds[static_cast<std::size_t>(note)] = xmlText(instrumentName(percussionKey(note)));
    // Never so faint that a quiet note disappears.
    opacities[static_cast<std::size_t>(note)] =
        "\" fill-opacity=\"" + opacityText(0.35 + 0.65 * note / 127.0) + "\"><title>";
  }
  // A melodic row's place depends on its distance from the top row alone:
  // any picture's rows, from one whose top row is note 127.
  RollLayout tallest;
  tallest.highNote = 127;
  for (int below = 0; below < 128; ++below)
    melodicRows[static_cast<std::size_t>(below)] = rowText(tallest.noteTop(0, 127 - below), tallest.noteHeight(0));
  for (int key = 0; key < 256; ++key) instruments[static_cast<std::size_t>(key)] = xmlText(instrumentName(key));
  for (int channel = 0; channel < 16; ++channel) {
    rectStarts[static_cast<std::size_t>(channel)] = "<rect class=\"note ch" + std::to_string(channel);
    channelTexts[static_cast<std::size_t>(channel)] = ", channel " + std::to_string(channel) + ", ";
  }
}

const NoteRects::Pieces& NoteRects::pieces() {
  static const Pieces made;
  return made;
}

NoteRects::NoteRects(const RollLayout& layout) : layout_(layout), pieces_(pieces()) {
  // Each note then writes only its place, its length and times. Only the
  // rows the picture has are looked up: the notes it shows are in them.
  for (int note = std::max(0, layout.lowNote); note <= std::min(127, layout.highNote); ++note)
    noteRows_[static_cast<std::size_t>(note)] = pieces_.melodicRows[static_cast<std::size_t>(layout.highNote - note)];
  for (int note = 0; note < 128; ++note)
    if (layout.percussionRow[static_cast<std::size_t>(note)] >= 0)
      soundRows_[static_cast<std::size_t>(note)] =
          rowText(layout.noteTop(kPercussionChannel, note), layout.noteHeight(kPercussionChannel));
}

void NoteRects::write(OutputBuffer& out, const FollowedNote& n) const {
  const RollLayout& l = layout_;
  const double x = l.x(n.start);
  const double width = std::max(1.0, l.x(n.end) - x);
  const bool percussion = n.channel == kPercussionChannel;
  const auto note = static_cast<std::size_t>(n.note);
  const auto channel = static_cast<std::size_t>(n.channel);
  out.append(pieces_.rectStarts[channel]);
  if (n.hanging) out.append(" hanging");
  out.append(percussion ? soundRows_[note] : noteRows_[note]);
  appendTenths(out, x);
  out.append("\" width=\"");
  appendTenths(out, width);
  out.append(pieces_.opacities[static_cast<std::size_t>(n.volume & 0x7F)]);
  out.append(percussion ? pieces_.sounds[note] : pieces_.notes[note]);
  out.append(pieces_.channelTexts[channel]);
  out.append(percussion ? std::string_view("percussion")
                        : std::string_view(pieces_.instruments[static_cast<std::size_t>(n.instrument & 0xFF)]));
  out.append(", volume ");
  appendWhole(out, static_cast<std::uint64_t>(n.volume));
  out.append(", ");
  appendTickTime(out, n.start, l.ticksPerSecond);
  out.append(" to ");
  appendTickTime(out, n.end, l.ticksPerSecond);
  out.append(n.hanging ? ", still sounding at the end</title></rect>\n" : "</title></rect>\n");
}

}  // namespace scorevue
