// What the renderer drives: a synthesizer that takes the score's events at
// the moment they happen and makes stereo frames at its own rate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "score/score_event.h"

namespace scorevue::play {

class PlaybackSynth {
 public:
  virtual ~PlaybackSynth() = default;
  // Frames per second of what render() makes.
  virtual double rate() const = 0;
  // One event, now.
  virtual void event(const ScoreEvent& e) = 0;
  // An event before the stretch rendered: what it sets (instrument,
  // volumes, pan, wheel) is kept, but no note sounds or stops.
  virtual void quietEvent(const ScoreEvent& e) = 0;
  // The score starts again, as the game loops it: the channels' state is
  // reset, the voices that sound go on.
  virtual void loop() = 0;
  // The music stops: every note is released, the tails play on.
  virtual void stop() = 0;
  // Whether nothing it holds can sound any more: every envelope at its
  // end. The tails end here even where the synthesizer's own silence is
  // not quite nothing (the chip's idle output flickers by a step or two).
  virtual bool silent() const { return false; }
  // `frames` stereo frames, interleaved, full scale 1.0.
  virtual void render(float* stereo, std::size_t frames) = 0;
};

}  // namespace scorevue::play
