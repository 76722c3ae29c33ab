// Writes a piano roll as a standalone SVG: the frame (title, rows and their
// labels) first, then each note as it is handed over, then the time axis and
// the legend.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "text/output_buffer.h"
#include "roll/roll_extent.h"
#include "roll/roll_layout.h"

namespace scorevue {

class RollPicture {
 public:
  RollPicture(OutputBuffer& out, const RollLayout& layout, const RollExtent& extent);

  // The SVG's start: `name` as given, and the playing time of the score.
  void begin(std::string_view name, std::uint64_t endTick);
  // One note rectangle, with its title; notes outside the stretch are left out.
  void note(const RollNote& n);
  // The time axis, the legend and the SVG's end.
  void end();

 private:
  void number(double value);  // to a tenth
  void number(std::uint64_t value);
  void text(std::string_view raw);  // as XML character data
  // A sound's name, or where it has none, `word` and its number.
  void nameOr(std::string_view name, std::string_view word, std::uint64_t value);
  void time(std::uint64_t ticks);  // m:ss.mmm
  void writeNote(OutputBuffer& out, const RollNote& n) const;
  void submit();
  void writeOldest();

  static constexpr std::size_t kBatch = 4096;
  static constexpr std::size_t kInFlight = 10;  // batches: the memory held stays small

  OutputBuffer& out_;
  const RollLayout& layout_;
  const RollExtent& extent_;
  // The names a note's title holds, escaped once: notes, percussion sounds
  // (by note) and instruments (by key).
  std::array<std::string, 128> noteNames_;
  std::array<std::string, 128> soundNames_;
  std::array<std::string, 256> instrumentNames_;
  std::array<std::string, 16> rectStarts_;    // by channel
  std::array<std::string, 16> channelTexts_;  // by channel
  std::array<std::string, 128> noteRows_;     // by note: y and height
  std::array<std::string, 128> soundRows_;    // by percussion note
  std::array<std::string, 128> opacities_;    // by volume
  std::vector<RollNote> pending_;
  std::deque<std::future<std::string>> writing_;
};

}  // namespace scorevue
