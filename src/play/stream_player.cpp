// Pulling a rendering's steps into the caller's buffers.
#include "play/stream_player.h"

#include <algorithm>
#include <cstring>

#include "play/render_midi.h"
#include "timeline/frame_sink.h"

namespace scorevue::play {
namespace {

__extension__ using Wide = unsigned __int128;

// The rendering's options for a run of the player: the whole music once,
// from `from`, its frames on the caller's thread.
RenderOptions runOptions(RenderOptions options, std::uint64_t from) {
  options.fromMilliseconds = from;
  options.toMilliseconds.reset();
  options.loops = 1;
  options.loopTags = false;
  options.fadeMilliseconds = 0;
  options.outputThread = false;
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

class StreamPlayer::Run {
 public:
  virtual ~Run() = default;
  virtual bool step() = 0;
  virtual const Rendering& result() const = 0;
  virtual void loopForever(bool on) = 0;
  virtual bool musicEnded() const = 0;
};

class StreamPlayer::ScoreRun final : public Run {
 public:
  ScoreRun(const ScoreOpener& open, RenderOptions options, std::unique_ptr<PlaybackSynth> synth, FrameSink& sink)
      : options_(std::move(options)), synth_(std::move(synth)), render_(open, options_, *synth_, sink) {}
  bool step() override { return render_.step(); }
  const Rendering& result() const override { return render_.result(); }
  void loopForever(bool on) override { render_.loopForever(on); }
  bool musicEnded() const override { return render_.musicEnded(); }

 private:
  RenderOptions options_;
  std::unique_ptr<PlaybackSynth> synth_;
  ScoreRender render_;
};

class StreamPlayer::MidiRun final : public Run {
 public:
  MidiRun(std::span<const std::uint8_t> midi, RenderOptions options, std::unique_ptr<audio::SoundFontSynth> synth,
          std::uint32_t rate, FrameSink& sink)
      : options_(std::move(options)), synth_(std::move(synth)), render_(midi, options_, *synth_, rate, sink) {}
  bool step() override { return render_.step(); }
  const Rendering& result() const override { return render_.result(); }
  void loopForever(bool on) override { render_.loopForever(on); }
  bool musicEnded() const override { return render_.musicEnded(); }

 private:
  RenderOptions options_;
  std::unique_ptr<audio::SoundFontSynth> synth_;
  MidiRender render_;
};

StreamPlayer::StreamPlayer(std::vector<std::uint8_t> bytes, const RenderOptions& options, PassLength pass)
    : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))),
      options_(options),
      pass_(pass),
      frames_(std::make_unique<Frames>()) {
  open_ = [bytes = bytes_] { return std::make_unique<ScoreFile>(bytes); };
}

StreamPlayer::~StreamPlayer() = default;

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

bool StreamPlayer::start(std::uint64_t fromMilliseconds, std::string& error) {
  run_.reset();
  frames_->clear();
  from_ = fromMilliseconds;
  delivered_ = 0;
  looped_ = looping_;
  const RenderOptions options = runOptions(options_, fromMilliseconds);
  if (makeMidiSynth_) {
    const std::uint32_t rate = midiSynthRate(options.sampleRate);
    std::unique_ptr<audio::SoundFontSynth> synth = makeMidiSynth_(rate, error);
    if (!synth) return false;
    run_ = std::make_unique<MidiRun>(*bytes_, options, std::move(synth), rate, *frames_);
  } else {
    std::unique_ptr<PlaybackSynth> synth = makeSynth_(error);
    if (!synth) return false;
    run_ = std::make_unique<ScoreRun>(open_, options, std::move(synth), *frames_);
  }
  if (!run_->result().error.empty()) {
    error = run_->result().error;
    run_.reset();
    return false;
  }
  run_->loopForever(looping_);
  return true;
}

std::size_t StreamPlayer::fill(float* stereo, std::size_t frames) {
  if (!run_) return 0;
  std::size_t made = 0;
  while (made < frames) {
    made += frames_->take(stereo + 2 * made, frames - made);
    if (made == frames) break;
    if (!run_->step()) {
      made += frames_->take(stereo + 2 * made, frames - made);
      if (frames_->frames() == 0) {
        if (!run_->result().rendered) error_ = run_->result().error;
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
  if (run_) run_->loopForever(on);
}

std::uint64_t StreamPlayer::position() const {
  const Wide rate = options_.sampleRate;
  // In units of 1 / (rate x 1000 x denominator) seconds.
  const Wide at = (Wide{from_} * rate + Wide{delivered_} * 1000) * pass_.denominator;
  const Wide pass = Wide{pass_.numerator} * rate;
  const Wide unit = rate * pass_.denominator;
  // A run that has looped is within its last pass until the music ends.
  const bool withinPass = looping_ || (looped_ && run_ && !run_->musicEnded());
  if (withinPass && pass > 0) return static_cast<std::uint64_t>((at % pass) / unit);
  return static_cast<std::uint64_t>(std::min(at, pass) / unit);
}

}  // namespace scorevue::play
