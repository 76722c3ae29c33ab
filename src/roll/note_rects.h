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
  // The names a note's title holds, escaped once for every picture the
  // process draws: notes, percussion sounds (by note) and instruments (by key).
  struct Names {
    Names();
    std::array<std::string, 128> notes;
    std::array<std::string, 128> sounds;
    std::array<std::string, 256> instruments;
  };
  static const Names& names();

  const RollLayout& layout_;
  const Names& names_;
  // The parts of a rectangle that its channel, row or volume fix.
  std::array<std::string, 16> rectStarts_;    // by channel
  std::array<std::string, 16> channelTexts_;  // by channel
  std::array<std::string, 128> noteRows_;     // by note: y and height
  std::array<std::string, 128> soundRows_;    // by percussion note
  std::array<std::string, 128> opacities_;    // by volume
};

}  // namespace scorevue
