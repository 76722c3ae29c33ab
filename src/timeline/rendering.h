// What a rendering made: whether it is whole, what it says, how many
// frames it wrote and where a loop-tagged one loops.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scorevue::play {

// The first channel in the score that its header does not name (neither
// one of its primary channels from 0 nor one of its secondary channels from
// 10, nor the percussion channel 15), with the header's counts.
struct OutsideChannel {
  int channel = 0;
  unsigned primaryChannels = 0;
  unsigned secondaryChannels = 0;
  bool operator==(const OutsideChannel&) const = default;
};

// The loop of a loop-tagged rendering, in output frames: [start, end),
// the second pass of the score; the rendering ends at `end`.
struct LoopFrames {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const LoopFrames&) const = default;
};

struct Rendering {
  bool rendered = false;  // false: `error` says why, and what was written is to be dropped
  std::string error;
  bool sinkFailed = false;  // the sink refused frames (its own error says why)
  // --from lies past the end of the music: no frame was made, and the
  // sink, given none, is not to be kept (a note says so).
  bool nothing = false;
  // What the listener should know, one line each without the name: the
  // music was cut at the longest length, or --from lies past its end.
  std::vector<std::string> notes;
  // What reading the input found (a MIDI file's damage, what it holds that
  // is not played), one line each: a listener's notes, not said with -q.
  std::vector<std::string> readingNotes;
  // Found whether or not the header's channels were kept to: an event on
  // such a channel played on the percussion channel only when they were.
  std::optional<OutsideChannel> outsideChannel;
  std::uint64_t frames = 0;        // written, at the output rate
  std::optional<LoopFrames> loop;  // with loopTags
};

}  // namespace scorevue::play
