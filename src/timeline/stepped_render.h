// A rendering made a step at a time, whatever plays its music: it owns the
// output stage, the music's cues and the steps over them, hands the sink a
// piece of frames at most at each step, and keeps what the rendering made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "timeline/frame_sink.h"
#include "timeline/output_stage.h"
#include "timeline/render_options.h"
#include "timeline/render_steps.h"
#include "timeline/rendering.h"
#include "timeline/synth_frames.h"

namespace scorevue::play {

class SteppedRender {
 public:
  virtual ~SteppedRender();
  SteppedRender(const SteppedRender&) = delete;
  SteppedRender& operator=(const SteppedRender&) = delete;

  // The next step; false once the rendering is over, and result() whole.
  bool step();
  const Rendering& result() const { return result_; }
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

 protected:
  SteppedRender() = default;

  // For a constructor, in this order. The output stage, from the
  // synthesizer's rate to the options' into `sink`; null when it cannot
  // be had, result_.error saying why.
  OutputStage* openStage(std::uint32_t synthRate, const RenderOptions& options, FrameSink& sink);
  // The music ends at output frame `musicEnd`. A loop-tagged rendering,
  // given its `loop`, ends there; a fade, given its length in output
  // frames, ends there.
  void endMusicAt(std::uint64_t musicEnd, std::optional<LoopFrames> loop, std::optional<std::uint64_t> fadeFrames);
  // From here the rendering steps through `cues`, the synthesizer's
  // frames made by `make`.
  void start(std::unique_ptr<MusicCues> cues, SynthFrames::Make make, const RenderOptions& options,
             std::uint32_t synthRate);

  Rendering result_;

 private:
  std::unique_ptr<OutputStage> stage_;
  std::unique_ptr<MusicCues> cues_;
  std::unique_ptr<RenderSteps> steps_;
  bool over_ = true;
};

}  // namespace scorevue::play
