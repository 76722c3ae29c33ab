// A rendering's steps, its stage and its end, for every kind of music.
#include "timeline/stepped_render.h"

#include <algorithm>
#include <utility>

#include "timeline/rendering_limits.h"

namespace scorevue::play {

// Drives a rendering through its stage, cues and steps: openStage, endMusicAt and start set it up,
// then step() advances RenderSteps until it returns false and the result is settled once. Before
// start, over_ is true, so step() returns false at once and leaves any error from openStage in
// place.
SteppedRender::~SteppedRender() = default;

OutputStage* SteppedRender::openStage(std::uint32_t synthRate, const RenderOptions& options, FrameSink& sink) {
  stage_ = std::make_unique<OutputStage>(synthRate, options.sampleRate, sink, options.outputThread);
  if (stage_->error().empty()) return stage_.get();
  result_.error = stage_->error();
  return nullptr;
}

void SteppedRender::endMusicAt(std::uint64_t musicEnd, std::optional<LoopFrames> loop,
                               std::optional<std::uint64_t> fadeFrames) {
  if (loop) {
    result_.loop = loop;
    stage_->endAt(musicEnd);
  }
  // A fade longer than the music starts at frame 0: with musicEnd 1000 and a fade of 3000, the
  // unsigned subtraction gives 0 and does not wrap.
  if (fadeFrames) stage_->fadeOut(musicEnd - std::min(musicEnd, *fadeFrames), musicEnd);
}

void SteppedRender::start(std::unique_ptr<MusicCues> cues, SynthFrames::Make make, const RenderOptions& options,
                          std::uint32_t synthRate) {
  cues_ = std::move(cues);
  // The steps keep references to the cues and the stage, so both must be in place first.
  steps_ = std::make_unique<RenderSteps>(*cues_, std::move(make), *stage_, options, synthRate);
  over_ = false;
}

bool SteppedRender::step() {
  if (over_) return false;
  if (steps_->step()) return true;
  over_ = true;
  // The steps leave the stage unfinished on a cue error, so finishRendering is skipped and
  // `rendered` stays false.
  if (!cues_->error().empty()) {
    result_.error = cues_->error();
    return false;
  }
  finishRendering(*stage_, result_);
  return false;
}

void SteppedRender::loopForever(bool on) {
  if (cues_ && !steps_->musicEnded()) cues_->loopForever(on);
}

bool SteppedRender::musicEnded() const { return !steps_ || steps_->musicEnded(); }

void SteppedRender::atTurns(std::function<void()> hook) {
  if (!cues_) return;
  cues_->turns = [&stage = *stage_, hook = std::move(hook)] {
    stage.settle();
    hook();
  };
}

}  // namespace scorevue::play
