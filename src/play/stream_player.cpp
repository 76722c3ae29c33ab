// Pulling a rendering's steps into the caller's buffers.
#include "play/stream_player.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "jobs/threads_exist.h"
#include "play/render_midi.h"
#include "timeline/frame_sink.h"

namespace scorevue::play {
namespace {

__extension__ using Wide = unsigned __int128;

// The rendering's options for a run of the player: the whole music once,
// from `from`; with threads, the output stage on a thread of its own.
RenderOptions runOptions(RenderOptions options, std::uint64_t from) {
  options.fromMilliseconds = from;
  options.toMilliseconds.reset();
  options.loops = 1;
  options.loopTags = false;
  options.fadeMilliseconds = 0;
  options.outputThread = kThreadsExist;
  return options;
}

}  // namespace

// What the rendering hands out, kept until the caller takes it.
class StreamPlayer::Frames final : public FrameSink {
 public:
  bool write(std::span<const float> stereo) override {
    if (taken_ > 0 && taken_ == kept_.size()) {
      kept_.clear();
      taken_ = 0;
    }
    kept_.insert(kept_.end(), stereo.begin(), stereo.end());
    return true;
  }
  std::size_t frames() const { return (kept_.size() - taken_) / 2; }
  // Up to `frames` frames into `stereo`; how many.
  std::size_t take(float* stereo, std::size_t frames) {
    const std::size_t count = std::min(frames, this->frames());
    if (count == 0) return 0;
    std::memcpy(stereo, kept_.data() + taken_, 2 * count * sizeof(float));
    taken_ += 2 * count;
    return count;
  }
  void clear() {
    kept_.clear();
    taken_ = 0;
  }

 private:
  std::vector<float> kept_;
  std::size_t taken_ = 0;
};

// The frames made ahead of the caller, and what the threads tell each
// other. Who owns what:
// - The caller's thread (one at a time, as the player's contract says)
//   owns the player's fields and calls fill, seek, setLooping and the
//   rest; it starts and joins the producing thread, and makes and drops
//   the run only while no such thread runs.
// - The producing thread owns the run (the renderer, its synthesizer) from
//   its start to its join: no other thread touches the run meanwhile.
// - The output stage's writing thread, the run's own, calls write().
// - Everything below the mutex is shared and read or written only under
//   it; the atomics are hints read without it (the looping asked for is
//   still taken under the mutex, `stopped` mirrors `stopping_`, and
//   musicEnded only feeds position()).
// The producing thread waits for the caller at each turn (see produce());
// the writer waits for room; the caller waits for frames. Each wait ends
// on `stopping` too, which only the caller sets, so stop() cannot hang:
// with it set, write() refuses frames (the stage then plays on without
// writing), the turn returns, and the producing thread ends after its step.
class StreamPlayer::ReadAhead final : public FrameSink {
 public:
  // A few of the output stage's blocks: a seek or a change of looping
  // drops little, and memory stays small.
  static constexpr std::size_t kFrames = 4 * 4096;
  static constexpr std::size_t kWakeRoom = kFrames / 4;

  ReadAhead() : ring_(2 * kFrames) {}

  // The stage's writing thread: waits while the queue is full, until there
  // is room for a quarter of it (or for all that is left), so that small
  // fills do not wake it for each.
  bool write(std::span<const float> stereo) override {
    std::unique_lock lock(mutex_);
    while (!stereo.empty()) {
      const std::size_t wanted = std::min(stereo.size() / 2, kWakeRoom);
      if (kFrames - count_ < wanted) {
        writerWaiting_ = true;
        forProducer_.wait(lock, [this, wanted] { return stopping_ || kFrames - count_ >= wanted; });
        writerWaiting_ = false;
      }
      if (stopping_) return false;
      const std::size_t tail = (head_ + count_) % kFrames;
      const std::size_t taken = std::min({stereo.size() / 2, kFrames - count_, kFrames - tail});
      std::memcpy(ring_.data() + 2 * tail, stereo.data(), 2 * taken * sizeof(float));
      count_ += taken;
      stereo = stereo.subspan(2 * taken);
      if (callerWaiting_) forCaller_.notify_one();
    }
    return true;
  }

  // The caller's thread: up to `frames` frames, waiting while the queue
  // is empty and the run goes on; how many.
  std::size_t take(float* stereo, std::size_t frames, std::string& error) {
    std::unique_lock lock(mutex_);
    std::size_t made = 0;
    while (made < frames) {
      if (count_ > 0) {
        const std::size_t taken = std::min({frames - made, count_, kFrames - head_});
        std::memcpy(stereo + 2 * made, ring_.data() + 2 * head_, 2 * taken * sizeof(float));
        head_ = (head_ + taken) % kFrames;
        count_ -= taken;
        made += taken;
        if (writerWaiting_ && kFrames - count_ >= kWakeRoom) forProducer_.notify_all();
        continue;
      }
      if (done_) {
        if (!rendered_) error = error_;
        break;
      }
      callerWaiting_ = true;
      if (turnWaiting_) forProducer_.notify_all();
      forCaller_.wait(lock, [this] { return count_ > 0 || done_; });
      callerWaiting_ = false;
    }
    return made;
  }

  // The producing thread, at a turn: waits until the caller has taken
  // every frame written and waits for more (or the run is stopped).
  void awaitCaller() {
    std::unique_lock lock(mutex_);
    turnWaiting_ = true;
    forProducer_.wait(lock, [this] { return stopping_ || (count_ == 0 && callerWaiting_); });
    turnWaiting_ = false;
  }

  // The producing thread: the looping asked for since it last looked.
  std::optional<bool> loopAsked() {
    if (!loopChanged_.load(std::memory_order_acquire)) return std::nullopt;
    const std::lock_guard lock(mutex_);
    loopChanged_.store(false, std::memory_order_relaxed);
    return loopWanted_;
  }
  // The caller's thread.
  void askLoop(bool on) {
    const std::lock_guard lock(mutex_);
    loopWanted_ = on;
    loopChanged_.store(true, std::memory_order_release);
  }

  // The producing thread, its run over.
  void finished(const Rendering& result) {
    const std::lock_guard lock(mutex_);
    done_ = true;
    rendered_ = result.rendered;
    error_ = result.error;
    forCaller_.notify_one();
  }

  // The caller's thread: the waits end, and writes are refused.
  void stopping() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    stopped.store(true, std::memory_order_relaxed);
    forProducer_.notify_all();
    forCaller_.notify_all();
  }
  // The caller's thread, no other thread running: empty, for a new run.
  void reset() {
    const std::lock_guard lock(mutex_);
    head_ = count_ = 0;
    stopping_ = done_ = callerWaiting_ = writerWaiting_ = turnWaiting_ = false;
    rendered_ = true;
    error_.clear();
    loopChanged_.store(false, std::memory_order_relaxed);
    musicEnded.store(false, std::memory_order_relaxed);
    stopped.store(false, std::memory_order_relaxed);
  }

  // Set with `stopping`, for the producing thread to see between steps.
  std::atomic<bool> stopped = false;

  // Whether the run's music has ended, as the producing thread last saw.
  std::atomic<bool> musicEnded = false;

 private:
  std::mutex mutex_;
  std::condition_variable forCaller_;    // frames came, or the run ended
  std::condition_variable forProducer_;  // room, the caller waits, or stopping
  std::vector<float> ring_;              // kFrames stereo frames, from head_ on, count_ of them
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool stopping_ = false;
  bool done_ = false;
  bool rendered_ = true;
  std::string error_;
  bool callerWaiting_ = false;  // in take(), for frames
  bool writerWaiting_ = false;  // in write(), for room
  bool turnWaiting_ = false;    // in awaitCaller()
  bool loopWanted_ = false;
  std::atomic<bool> loopChanged_ = false;
};

// A rendering, with what it keeps by reference: its options and its
// synthesizer (a score's or a MIDI file's).
struct StreamPlayer::Run {
  explicit Run(RenderOptions kept) : options(std::move(kept)) {}
  RenderOptions options;
  std::unique_ptr<PlaybackSynth> scoreSynth;
  std::unique_ptr<audio::SoundFontSynth> midiSynth;
  std::unique_ptr<SteppedRender> render;  // last, so that it goes first
};

StreamPlayer::StreamPlayer(std::vector<std::uint8_t> bytes, const RenderOptions& options, PassLength pass)
    : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))), options_(options), pass_(pass) {
  if (kThreadsExist) {
    ahead_ = std::make_unique<ReadAhead>();
  } else {
    frames_ = std::make_unique<Frames>();
  }
  open_ = [bytes = bytes_] { return std::make_unique<ScoreFile>(bytes); };
}

StreamPlayer::~StreamPlayer() { stop(); }

std::unique_ptr<StreamPlayer> StreamPlayer::ofScore(std::vector<std::uint8_t> score, const RenderOptions& options,
                                                    SynthMaker make, std::string& error) {
  const auto kept = std::make_shared<const std::vector<std::uint8_t>>(std::move(score));
  const std::optional<PassLength> pass = passLength([&kept] { return std::make_unique<ScoreFile>(kept); }, options);
  if (!pass) {
    error = "not a MUS score";
    return nullptr;
  }
  std::unique_ptr<StreamPlayer> player(new StreamPlayer(*kept, options, *pass));
  player->makeSynth_ = std::move(make);
  if (!player->start(0, error)) return nullptr;
  return player;
}

std::unique_ptr<StreamPlayer> StreamPlayer::ofMidi(std::vector<std::uint8_t> midi, const RenderOptions& options,
                                                   MidiSynthMaker make, std::string& error) {
  const std::optional<PassLength> pass = midiPassLength(midi, options);
  if (!pass) {
    error = "a MIDI file that cannot be read";
    return nullptr;
  }
  std::unique_ptr<StreamPlayer> player(new StreamPlayer(std::move(midi), options, *pass));
  player->makeMidiSynth_ = std::move(make);
  if (!player->start(0, error)) return nullptr;
  return player;
}

void StreamPlayer::stop() {
  if (!ahead_) {
    run_.reset();
    frames_->clear();
    return;
  }
  ahead_->stopping();
  if (producer_.joinable()) producer_.join();
  run_.reset();  // its stage's last writes are refused
  ahead_->reset();
}

bool StreamPlayer::start(std::uint64_t fromMilliseconds, std::string& error) {
  stop();
  from_ = fromMilliseconds;
  delivered_ = 0;
  looped_ = looping_;
  const RenderOptions options = runOptions(options_, fromMilliseconds);
  if (makeMidiSynth_) {
    const std::uint32_t rate = midiSynthRate(options.sampleRate);
    std::unique_ptr<audio::SoundFontSynth> synth = makeMidiSynth_(rate, error);
    if (!synth) return false;
    run_ = std::make_unique<Run>(options);
    run_->midiSynth = std::move(synth);
    run_->render = std::make_unique<MidiRender>(*bytes_, run_->options, *run_->midiSynth, rate, sink());
  } else {
    std::unique_ptr<PlaybackSynth> synth = makeSynth_(error);
    if (!synth) return false;
    run_ = std::make_unique<Run>(options);
    run_->scoreSynth = std::move(synth);
    run_->render = std::make_unique<ScoreRender>(open_, run_->options, *run_->scoreSynth, sink());
  }
  if (!run_->render->result().error.empty()) {
    error = run_->render->result().error;
    run_.reset();
    return false;
  }
  run_->render->loopForever(looping_);
  if (ahead_) {
    run_->render->atTurns([this] {
      ahead_->awaitCaller();
      if (const std::optional<bool> on = ahead_->loopAsked()) run_->render->loopForever(*on);
    });
    try {
      producer_ = std::thread([this] { produce(); });
    } catch (const std::system_error&) {
      run_.reset();
      error = "cannot start a thread to play on";
      return false;
    }
  }
  return true;
}

// A change of looping made while the run is between two turns gives the
// same frames wherever it comes in the steps between them (as atTurns
// says), so the thread takes it up before its next step; but at a turn it
// waits until the caller has taken every frame written and waits for
// more. Then the frames written are those the stage would have written on
// the caller's thread by the step before (the stage has handed on every
// full block), and the caller has asked for frames that only the turn's
// step makes: just where the steps pulled on the caller's thread would
// have taken that step. A change made before reaches the turn; one made
// later comes after the caller has taken frames made past it, as it would
// on the caller's thread.
void StreamPlayer::produce() {
  while (!ahead_->stopped.load(std::memory_order_relaxed)) {
    if (const std::optional<bool> on = ahead_->loopAsked()) run_->render->loopForever(*on);
    const bool more = run_->render->step();
    ahead_->musicEnded.store(run_->render->musicEnded(), std::memory_order_relaxed);
    if (!more) break;
  }
  ahead_->finished(run_->render->result());
}

FrameSink& StreamPlayer::sink() {
  if (ahead_) return *ahead_;
  return *frames_;
}

bool StreamPlayer::musicEnded() const {
  if (ahead_) return ahead_->musicEnded.load(std::memory_order_relaxed);
  return run_->render->musicEnded();
}

std::size_t StreamPlayer::fill(float* stereo, std::size_t frames) {
  if (!run_) return 0;
  if (ahead_) {
    const std::size_t made = ahead_->take(stereo, frames, error_);
    delivered_ += made;
    return made;
  }
  std::size_t made = 0;
  while (made < frames) {
    made += frames_->take(stereo + 2 * made, frames - made);
    if (made == frames) break;
    if (!run_->render->step()) {
      made += frames_->take(stereo + 2 * made, frames - made);
      if (frames_->frames() == 0) {
        if (!run_->render->result().rendered) error_ = run_->render->result().error;
        break;
      }
    }
  }
  delivered_ += made;
  return made;
}

bool StreamPlayer::seek(std::uint64_t milliseconds) {
  error_.clear();
  std::uint64_t from = milliseconds;
  // Looping, a time past the pass is that time of a later pass.
  if (looping_ && pass_.numerator > 0) {
    const Wide at = Wide{milliseconds} * pass_.denominator;
    from = static_cast<std::uint64_t>((at % pass_.numerator) / pass_.denominator);
  }
  return start(from, error_);
}

void StreamPlayer::setLooping(bool on) {
  looping_ = on;
  looped_ = looped_ || on;
  if (!run_) return;
  if (ahead_) {
    ahead_->askLoop(on);
  } else {
    run_->render->loopForever(on);
  }
}

std::uint64_t StreamPlayer::position() const {
  const Wide rate = options_.sampleRate;
  // In units of 1 / (rate x 1000 x denominator) seconds.
  const Wide at = (Wide{from_} * rate + Wide{delivered_} * 1000) * pass_.denominator;
  const Wide pass = Wide{pass_.numerator} * rate;
  const Wide unit = rate * pass_.denominator;
  // A run that has looped is within its last pass until the music ends.
  const bool withinPass = looping_ || (looped_ && run_ && !musicEnded());
  if (withinPass && pass > 0) return static_cast<std::uint64_t>((at % pass) / unit);
  return static_cast<std::uint64_t>(std::min(at, pass) / unit);
}

}  // namespace scorevue::play
