// The steps of a rendering: frames to each cue, the cue, the end.
#include "timeline/render_steps.h"

#include <algorithm>

namespace scorevue::play {
namespace {

// Frames made past the end of a fade.
constexpr std::size_t kPastTheFade = 64;

}  // namespace

RenderSteps::RenderSteps(MusicCues& cues, SynthFrames::Make make, OutputStage& stage, const RenderOptions& options,
                         std::uint32_t synthRate)
    : cues_(cues), frames_(std::move(make), stage), stage_(stage), options_(options), synthRate_(synthRate) {}

bool RenderSteps::step() {
  if (phase_ == Phase::Done) return false;
  if (phase_ == Phase::Music) {
    if (!cue_ && !ending_) {
      cue_ = cues_.next();
      if (!cue_) {
        if (!cues_.error().empty()) {
          phase_ = Phase::Done;
          return false;
        }
        ending_ = true;
        endSample_ = cues_.end();
      }
    }
    const std::uint64_t due = ending_ ? endSample_ : *cue_;
    // Where the sink has refused frames, the music plays on without them.
    if (frames_.made() < due && !stage_.failed()) {
      frames_.push(static_cast<std::size_t>(std::min<std::uint64_t>(due - frames_.made(), SynthFrames::kPiece)));
      return true;
    }
    if (ending_) {
      endMusic();
    } else {
      cue_.reset();
      cues_.play();
    }
    return phase_ != Phase::Done;
  }
  // A piece of the tails, of 10 ms, in pieces the frames take.
  bool quiet = true;
  for (std::uint64_t left = std::min(tailPiece_, longestTail_ - tailMade_); left > 0;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, SynthFrames::kPiece));
    quiet = frames_.push(count, *lastStretch_) && quiet;
    left -= count;
    tailMade_ += count;
  }
  if (quiet || cues_.silent() || tailMade_ >= longestTail_ || stage_.failed()) {
    lastStretch_->finish();
    finish();
    return false;
  }
  return true;
}

// A fade, or a loop-tagged rendering's end, ends the output: a few frames
// more go in, so that its last one comes out of the resampler whatever its
// rounding. Else the music stops and the tails play in pieces of 10 ms
// until one is silent (or the synthesizer says it is), or for the longest
// tail; their last stretch fades out.
void RenderSteps::endMusic() {
  if (options_.fadeMilliseconds > 0 || options_.loopTags) {
    // What sounds after a loop is its opening, not the release tails.
    frames_.push(kPastTheFade);
    finish();
    return;
  }
  cues_.stop();
  tailPiece_ = std::max<std::uint64_t>(1, synthRate_ / 100);
  longestTail_ = options_.longestTailMilliseconds * synthRate_ / 1000;
  const std::uint64_t fade = options_.tailFadeMilliseconds * synthRate_ / 1000;
  lastStretch_.emplace(static_cast<std::size_t>(std::min(fade, longestTail_)), stage_);
  phase_ = Phase::Tails;
  if (longestTail_ == 0 || stage_.failed()) {
    lastStretch_->finish();
    finish();
  }
}

void RenderSteps::finish() {
  stage_.finish();
  phase_ = Phase::Done;
}

}  // namespace scorevue::play
