// A note's rectangle: its place, its length and its title.
#include "roll/note_rects.h"

#include <algorithm>

#include "names/names.h"
#include "roll/svg_number.h"
#include "score/music_facts.h"
#include "text/tick_time.h"
#include "text/xml_text.h"

namespace scorevue {

NoteRects::Names::Names() {
  for (int note = 0; note < 128; ++note) {
    notes[static_cast<std::size_t>(note)] = xmlText(noteName(note));
    sounds[static_cast<std::size_t>(note)] = xmlText(instrumentName(percussionKey(note)));
  }
  for (int key = 0; key < 256; ++key) instruments[static_cast<std::size_t>(key)] = xmlText(instrumentName(key));
}

const NoteRects::Names& NoteRects::names() {
  static const Names escaped;
  return escaped;
}

NoteRects::NoteRects(const RollLayout& layout) : layout_(layout), names_(names()) {
  // Each note then writes only its place, its length and times.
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

void NoteRects::write(OutputBuffer& out, const FollowedNote& n) const {
  const RollLayout& l = layout_;
  const double x = l.x(n.start);
  const double width = std::max(1.0, l.x(n.end) - x);
  const bool percussion = n.channel == kPercussionChannel;
  const auto note = static_cast<std::size_t>(n.note);
  const auto channel = static_cast<std::size_t>(n.channel);
  out.append(rectStarts_[channel]);
  if (n.hanging) out.append(" hanging");
  out.append(percussion ? soundRows_[note] : noteRows_[note]);
  appendTenths(out, x);
  out.append("\" width=\"");
  appendTenths(out, width);
  out.append(opacities_[static_cast<std::size_t>(n.volume & 0x7F)]);
  out.append(percussion ? names_.sounds[note] : names_.notes[note]);
  out.append(channelTexts_[channel]);
  out.append(percussion ? std::string_view("percussion")
                        : std::string_view(names_.instruments[static_cast<std::size_t>(n.instrument & 0xFF)]));
  out.append(", volume ");
  appendWhole(out, static_cast<std::uint64_t>(n.volume));
  out.append(", ");
  appendTickTime(out, n.start, l.ticksPerSecond);
  out.append(" to ");
  appendTickTime(out, n.end, l.ticksPerSecond);
  out.append(n.hanging ? ", still sounding at the end</title></rect>\n" : "</title></rect>\n");
}

}  // namespace scorevue
