// A rendering made a step at a time: the synthesizer's frames up to each
// thing the music does, then that thing, and after the music its end (the
// frames past a fade, or the release tails). Each step makes one piece at
// most, so that a caller pulling frames gets them as it asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "timeline/held_fade.h"
#include "timeline/output_stage.h"
#include "timeline/render_options.h"
#include "timeline/synth_frames.h"

namespace scorevue::play {

// The music of a rendering, as a list of cues.
class MusicCues {
 public:
  virtual ~MusicCues() = default;
  // The next cue's sample (of the synthesizer's): the frames up to it are
  // made before it is played. None once the music has ended.
  virtual std::optional<std::uint64_t> next() = 0;
  // Plays the cue next() gave.
  virtual void play() = 0;
  // The synthesizer's sample the music ends at, once next() gave none.
  virtual std::uint64_t end() const = 0;
  // Why the music cannot go on (its score could not be read again); empty
  // when it can.
  virtual const std::string& error() const = 0;
  // The music stops: every note is released, the tails play on.
  virtual void stop() = 0;
  // Whether the synthesizer can sound no more.
  virtual bool silent() const = 0;
  // The music starts again at its end, as the game loops it, for ever
  // while this is on; turned off, the pass that plays is the last.
  virtual void loopForever(bool on) = 0;

  // Called where what follows can turn on loopForever: a pass closing, the
  // next opening, the music ending.
  std::function<void()> turns;

 protected:
  void turning() {
    if (turns) turns();
  }
};

class RenderSteps {
 public:
  RenderSteps(MusicCues& cues, SynthFrames::Make make, OutputStage& stage, const RenderOptions& options,
              std::uint32_t synthRate);

  // The next step; false once the stage is finished (or the music failed:
  // the cues' error says why, and the stage is left unfinished).
  bool step();
  // Whether the music has ended (its tails may still play).
  bool musicEnded() const { return phase_ != Phase::Music; }

 private:
  enum class Phase { Music, Tails, Done };

  void endMusic();
  void finish();

  MusicCues& cues_;
  SynthFrames frames_;
  OutputStage& stage_;
  const RenderOptions& options_;
  std::uint32_t synthRate_;
  Phase phase_ = Phase::Music;
  std::optional<std::uint64_t> cue_;  // the sample of the cue waiting to be played
  bool ending_ = false;               // the frames up to the music's end are being made
  std::uint64_t endSample_ = 0;
  // The tails.
  std::uint64_t tailPiece_ = 0;
  std::uint64_t longestTail_ = 0;
  std::uint64_t tailMade_ = 0;
  std::optional<HeldFade> lastStretch_;
};

}  // namespace scorevue::play
