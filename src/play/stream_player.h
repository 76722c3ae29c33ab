// A score played into the caller's buffers as it asks. Where the build has
// threads, a thread of the player's own runs the renderer's steps ahead of
// the caller, its output stage on a thread of its own as scoreplay runs
// it, into a short queue the fills take from; without threads the steps
// are pulled on the caller's thread until the frames asked for are made.
// The frames are the same either way: played from the start without
// looping they are the renderer's (scoreplay's) however the caller cuts
// its fills. Looping, the music starts again at its end at once, for ever.
// A seek starts the music afresh with the stretch before the time played
// quietly, as --from does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/soundfont_synth.h"
#include "timeline/frame_sink.h"
#include "timeline/playback_synth.h"
#include "timeline/render_options.h"
#include "timeline/render_score.h"

namespace scorevue::play {

// A synthesizer, made fresh for each start of the music; null with why in
// `error` when it cannot be made.
using SynthMaker = std::function<std::unique_ptr<PlaybackSynth>(std::string& error)>;
// The SoundFont synthesizer of a MIDI file, at the rate given.
using MidiSynthMaker = std::function<std::unique_ptr<audio::SoundFontSynth>(std::uint32_t rate, std::string& error)>;

class StreamPlayer {
 public:
  // A MUS score (its bytes, copied) through the synthesizer `make` makes.
  // `options` are a rendering's (its stretch, loops, fade and loop tags
  // are the player's own: the whole score, once). Null with why in
  // `error` when the score cannot be read or the synthesizer made.
  static std::unique_ptr<StreamPlayer> ofScore(std::vector<std::uint8_t> score, const RenderOptions& options,
                                               SynthMaker make, std::string& error);
  // A MIDI file (copied) through the SoundFont synthesizer, as renderMidi
  // plays it.
  static std::unique_ptr<StreamPlayer> ofMidi(std::vector<std::uint8_t> midi, const RenderOptions& options,
                                              MidiSynthMaker make, std::string& error);
  ~StreamPlayer();
  StreamPlayer(const StreamPlayer&) = delete;
  StreamPlayer& operator=(const StreamPlayer&) = delete;

  // The next `frames` stereo frames, interleaved, full scale 1.0, into
  // `stereo`: how many were made, fewer only at the end, 0 after it (and
  // on an error: error() says why).
  std::size_t fill(float* stereo, std::size_t frames);
  // The music from `milliseconds` of its start: when looping, within the
  // pass that time falls in; past the end without looping, no more frames.
  // False with error() when the synthesizer cannot be made again.
  bool seek(std::uint64_t milliseconds);
  // Looping on or off, at any time before the music's end. However far
  // the thread has run ahead, the change comes where the steps pulled on
  // the caller's thread would have been: at the frames the caller has
  // taken, rounded up to the output stage's block (4096 frames at the
  // synthesizer's rate) and the resampler's delay. So it reaches the end
  // of a pass when made that much before it (8192 frames always do), and
  // never one whose next pass (or tails) the caller has begun to hear;
  // what the caller gets is always one rendering's frames, whole.
  void setLooping(bool on);
  bool looping() const { return looping_; }

  // Where the player is in the music (within the pass when looping), and
  // how long one pass lasts, tails left out, in milliseconds.
  std::uint64_t position() const;
  std::uint64_t length() const { return pass_.milliseconds(); }
  std::uint32_t sampleRate() const { return options_.sampleRate; }
  const std::string& error() const { return error_; }

 private:
  struct Run;
  class Frames;
  class ReadAhead;

  StreamPlayer(std::vector<std::uint8_t> bytes, const RenderOptions& options, PassLength pass);
  bool start(std::uint64_t fromMilliseconds, std::string& error);
  void stop();     // the thread running ahead, if any, ends and the run is dropped
  void produce();  // that thread's loop
  bool musicEnded() const;
  FrameSink& sink();

  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  ScoreOpener open_;
  RenderOptions options_;
  PassLength pass_;
  SynthMaker makeSynth_;
  MidiSynthMaker makeMidiSynth_;
  std::unique_ptr<Frames> frames_;    // without threads
  std::unique_ptr<ReadAhead> ahead_;  // with threads
  std::unique_ptr<Run> run_;
  std::thread producer_;  // runs ahead with run_, with threads
  bool looping_ = false;
  bool looped_ = false;          // the run has been looping
  std::uint64_t from_ = 0;       // the milliseconds the run started at
  std::uint64_t delivered_ = 0;  // frames filled since
  std::string error_;
};

}  // namespace scorevue::play
