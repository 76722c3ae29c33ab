// A score rendered to frames: its events, at their exact samples, through a
// synthesizer, over the stretch and the loops asked for, then its tails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "score/score_file.h"
#include "timeline/frame_sink.h"
#include "timeline/playback_synth.h"
#include "timeline/render_options.h"

namespace scorevue::play {

// Opens the score afresh at its start, each time it is called.
using ScoreOpener = std::function<std::unique_ptr<ScoreFile>()>;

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

// How long the music of a rendering lasts, loops included, the tails left
// out, in milliseconds; none when the score cannot be read.
std::optional<std::uint64_t> musicMilliseconds(const ScoreOpener& open, const RenderOptions& options);

// The whole rendering: a ScoreRender's steps to its end.
Rendering renderScore(const ScoreOpener& open, const RenderOptions& options, PlaybackSynth& synth, FrameSink& sink);

// A score's rendering made a step at a time, each step handing the sink a
// piece of frames at most: the frames are renderScore's however they are
// pulled. The opener, the options, the synthesizer and the sink are kept
// by reference.
class ScoreRender {
 public:
  ScoreRender(const ScoreOpener& open, const RenderOptions& options, PlaybackSynth& synth, FrameSink& sink);
  ~ScoreRender();
  ScoreRender(const ScoreRender&) = delete;
  ScoreRender& operator=(const ScoreRender&) = delete;

  // The next step; false once the rendering is over, and result() whole.
  bool step();
  const Rendering& result() const;
  // The music starts again at its end, as the game loops it, for ever (no
  // longest rendering, no tails) while this is on; turned off, the pass
  // that plays is the last. Once the music has ended it changes nothing.
  void loopForever(bool on);
  // Whether the music has ended (the tails may still play).
  bool musicEnded() const;
  // `hook` is called, within step(), wherever what follows can turn on
  // loopForever (a pass closing, the next opening, the music ending),
  // once the stage has handed the sink every full block made before: from
  // there, a call of loopForever changes what follows, and between two
  // such places it makes the same frames wherever it comes.
  void atTurns(std::function<void()> hook);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// How long one pass of the music lasts, exactly: `numerator / denominator`
// milliseconds (cut at the longest a loop is played).
struct PassLength {
  std::uint64_t numerator = 0;
  std::uint64_t denominator = 1;
  std::uint64_t milliseconds() const { return numerator / denominator; }
};

// One pass of a score; none when it cannot be read.
std::optional<PassLength> passLength(const ScoreOpener& open, const RenderOptions& options);

// The loop a loop-tagged rendering of the score will have, found before
// rendering (a WAV file's header holds it); none when the score cannot be read.
std::optional<LoopFrames> loopOfRendering(const ScoreOpener& open, const RenderOptions& options);

}  // namespace scorevue::play
