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
  // The pieces that are the same in every picture, made once a process:
  // the names a note's title holds, escaped (notes, percussion sounds by
  // note, instruments by key), and the parts its channel or volume fix.
  struct Pieces {
    Pieces();
    std::array<std::string, 128> notes;
    std::array<std::string, 128> sounds;
    std::array<std::string, 256> instruments;
    std::array<std::string, 16> rectStarts;    // by channel
    std::array<std::string, 16> channelTexts;  // by channel
    std::array<std::string, 128> opacities;    // by volume
  };
  static const Pieces& pieces();

  const RollLayout& layout_;
  const Pieces& pieces_;
  // The parts of a rectangle that its row fixes in this picture.
  std::array<std::string, 128> noteRows_;   // by note: y and height
  std::array<std::string, 128> soundRows_;  // by percussion note
};

}  // namespace scorevue
