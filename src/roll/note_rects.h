// The SVG rectangle of one note of a piano roll, with its title (its name,
// channel, instrument, volume and times), written from pieces made once.
#pragma once

#include <array>
#include <string>

#include "channels/note_follower.h"
#include "roll/roll_layout.h"
#include "text/output_buffer.h"

namespace scorevue {

class NoteRects {
 public:
  explicit NoteRects(const RollLayout& layout);

  // Safe to call from several threads at once.
  void write(OutputBuffer& out, const FollowedNote& n) const;

 private:
  const RollLayout& layout_;
  // The names a note's title holds, escaped once: notes, percussion sounds
  // (by note) and instruments (by key).
  std::array<std::string, 128> noteNames_;
  std::array<std::string, 128> soundNames_;
  std::array<std::string, 256> instrumentNames_;
  // The parts of a rectangle that its channel, row or volume fix.
  std::array<std::string, 16> rectStarts_;    // by channel
  std::array<std::string, 16> channelTexts_;  // by channel
  std::array<std::string, 128> noteRows_;     // by note: y and height
  std::array<std::string, 128> soundRows_;    // by percussion note
  std::array<std::string, 128> opacities_;    // by volume
};

}  // namespace scorevue
