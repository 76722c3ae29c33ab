// A score rendered to frames: its events, at their exact samples, through a
// synthesizer, over the stretch and the loops asked for, then its tails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "score/score_file.h"
#include "timeline/frame_sink.h"
#include "timeline/playback_synth.h"
#include "timeline/render_options.h"
#include "timeline/rendering.h"
#include "timeline/stepped_render.h"

namespace scorevue::play {

// Opens the score afresh at its start, each time it is called.
using ScoreOpener = std::function<std::unique_ptr<ScoreFile>()>;

// How long the music of a rendering lasts, loops included, the tails left
// out, in milliseconds; none when the score cannot be read.
std::optional<std::uint64_t> musicMilliseconds(const ScoreOpener& open, const RenderOptions& options);

// The whole rendering: a ScoreRender's steps to its end.
Rendering renderScore(const ScoreOpener& open, const RenderOptions& options, PlaybackSynth& synth, FrameSink& sink);

// A score's rendering made a step at a time, each step handing the sink a
// piece of frames at most: the frames are renderScore's however they are
// pulled. The opener, the options, the synthesizer and the sink are kept
// by reference.
class ScoreRender final : public SteppedRender {
 public:
  ScoreRender(const ScoreOpener& open, const RenderOptions& options, PlaybackSynth& synth, FrameSink& sink);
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
