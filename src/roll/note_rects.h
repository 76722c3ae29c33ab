// The SVG rectangle of one note of a piano roll, with its title (its name,
// channel, instrument, volume and times), written from pieces made once.
#pragma once

#include <array>
#include <string>
#include <string_view>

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
    // A melodic row's y and height, by its rows below the top one: the same
    // in every picture.
    std::array<std::string, 128> melodicRows;
  };
  static const Pieces& pieces();

  const RollLayout& layout_;
  const Pieces& pieces_;
  // The parts of a rectangle that its row fixes in this picture: y and
  // height by note, and by percussion note.
  std::array<std::string_view, 128> noteRows_;
  std::array<std::string, 128> soundRows_;
};

}  // namespace scorevue
