// The render's timeline: a first pass for the score's length, then each
// loop's events at their samples, the quiet stretch before --from, the cut
// at --to, the fade, and the tails.
#include "play/render_score.h"

#include <algorithm>
#include <array>
#include <optional>

#include "play/output_stage.h"
#include "play/score_clock.h"
#include "score/event_decoder.h"
#include "score/music_facts.h"
#include "score/score_header.h"
#include "text/tick_time.h"

namespace scorevue::play {
namespace {

using Wide = ScoreClock::Wide;

// A delay cut off by the end of the file is no time the score asks for.
std::uint64_t delayOf(const ScoreEvent& e) { return e.delay.cutOff ? 0 : static_cast<std::uint32_t>(e.delay.value); }

// Whether an event acts on its channel: a play, a release, a wheel, a
// system event or a controller, whole.
bool actsOnItsChannel(const ScoreEvent& e) {
  switch (e.type()) {
    case EventType::ReleaseNote:
    case EventType::PlayNote:
    case EventType::PitchWheel:
    case EventType::SystemEvent:
    case EventType::Controller: return !e.dataCutOff();
    default: return false;
  }
}

// Where the game's driver played an event: on its own channel when the
// header names it, else on the percussion channel.
class ChannelRule {
 public:
  ChannelRule(const ScoreHeader& header, bool kept)
      : primary_(header.primaryChannels), secondary_(header.secondaryChannels), kept_(kept) {}
  bool outside(const ScoreEvent& e) const {
    return actsOnItsChannel(e) && driverPlaysAsPercussion(static_cast<unsigned>(e.channel()), primary_, secondary_);
  }
  ScoreEvent played(const ScoreEvent& e) const {
    if (!kept_ || !outside(e)) return e;
    ScoreEvent moved = e;
    moved.byte = (e.byte & ~0x0F) | kPercussionChannel;
    return moved;
  }
  OutsideChannel fact(int channel) const { return {channel, primary_, secondary_}; }

 private:
  unsigned primary_;
  unsigned secondary_;
  bool kept_;
};

// The score's length in ticks: every delay up to the end of score, its own
// included; and the first channel the header does not name.
struct LengthCounter : EventConsumer {
  explicit LengthCounter(const ChannelRule& channels) : rule(channels) {}
  void event(const ScoreEvent& e) {
    ticks += delayOf(e);
    if (!outside && rule.outside(e)) outside = rule.fact(e.channel());
  }
  const ChannelRule& rule;
  std::uint64_t ticks = 0;
  std::optional<OutsideChannel> outside;
};

// -90 dBFS: a stretch whose swing stays below it is silence (a swing of
// one step of 16 bits is below; the chip's silence is a small offset, not
// zero).
constexpr float kSilence = 3.1622776e-5f;

// Frames made past the end of a fade.
constexpr std::size_t kPastTheFade = 64;

bool silentFrames(std::span<const float> stereo) {
  for (std::size_t side = 0; side < 2; ++side) {
    float low = stereo[side], high = stereo[side];
    for (std::size_t i = side; i < stereo.size(); i += 2) {
      low = std::min(low, stereo[i]);
      high = std::max(high, stereo[i]);
    }
    if ((high - low) / 2 >= kSilence) return false;
  }
  return true;
}

// The frames of the synthesizer, made in pieces that end where the next
// event is due.
class Renderer {
 public:
  Renderer(PlaybackSynth& synth, OutputStage& stage) : synth_(synth), stage_(stage) {}

  void renderTo(std::uint64_t sample) {
    while (made_ < sample && !stage_.failed())
      push(static_cast<std::size_t>(std::min<std::uint64_t>(sample - made_, kPiece)));
  }
  // One more piece; whether it was silent.
  bool push(std::size_t count) {
    synth_.render(frames_.data(), count);
    made_ += count;
    const std::span<const float> piece(frames_.data(), 2 * count);
    stage_.push(piece);
    return silentFrames(piece);
  }

  static constexpr std::size_t kPiece = 1024;

 private:
  PlaybackSynth& synth_;
  OutputStage& stage_;
  std::array<float, 2 * kPiece> frames_{};
  std::uint64_t made_ = 0;
};

// One pass over the score's events, from `base` ticks on, up to `stop`:
// an event there is played where the pass ends there as the score does,
// not where it is cut (--to, or the longest loop).
class LoopPass : public EventConsumer {
 public:
  LoopPass(const ScoreClock& clock, Wide stop, bool stopIncluded, std::uint64_t base, const ChannelRule& rule,
           PlaybackSynth& synth, Renderer& renderer)
      : clock_(clock),
        stop_(stop),
        stopIncluded_(stopIncluded),
        tick_(base),
        rule_(rule),
        synth_(synth),
        renderer_(renderer) {}

  void event(const ScoreEvent& e) {
    const Wide at = clock_.ofTick(tick_);
    if (at > stop_ || (at == stop_ && !stopIncluded_)) {
      ended_ = true;
      return;
    }
    if (!e.dataCutOff()) {
      if (at < clock_.from()) {
        synth_.quietEvent(rule_.played(e));
      } else {
        renderer_.renderTo(clock_.synthFrame(at, rate()));
        synth_.event(rule_.played(e));
      }
    }
    tick_ += delayOf(e);
  }
  bool stopped() const { return ended_; }

 private:
  std::uint32_t rate() const { return static_cast<std::uint32_t>(synth_.rate()); }

  const ScoreClock& clock_;
  Wide stop_;
  bool stopIncluded_;
  std::uint64_t tick_;
  const ChannelRule& rule_;
  PlaybackSynth& synth_;
  Renderer& renderer_;
  bool ended_ = false;
};

std::string timeText(std::uint64_t milliseconds) {
  std::array<char, kMaxTimeText> text{};
  return {text.data(), writeMillisecondsTime(text.data(), milliseconds)};
}

}  // namespace

Rendering renderScore(const ScoreOpener& open, const RenderOptions& options, PlaybackSynth& synth, FrameSink& sink) {
  Rendering result;
  std::uint64_t length = 0;  // of one loop, in ticks
  std::unique_ptr<ScoreFile> first = open();
  const std::optional<ScoreHeader> header = first ? readScoreHeader(*first) : std::nullopt;
  if (!header) {
    result.error = "not a MUS score";
    return result;
  }
  const std::uint16_t scoreStart = header->scoreStart;
  const ChannelRule channels(*header, options.headerChannels);
  {
    LengthCounter counter(channels);
    EventDecoder decoder(*first, scoreStart, DecodeUntil::EndOfScore);
    decoder.decode(counter);
    length = counter.ticks;
    result.outsideChannel = counter.outside;
    first.reset();
  }

  const ScoreClock clock(options.ticksPerSecond, options.fromMilliseconds);
  const auto synthRate = static_cast<std::uint32_t>(synth.rate());
  // A loop longer than the longest is cut there (a damaged score's delays
  // can run for years).
  const std::uint64_t longest = options.longestMilliseconds * options.ticksPerSecond / 1000;
  const bool loopCut = length > longest;
  if (loopCut) {
    length = longest;
    result.notes.push_back("played for its first " + timeText(options.longestMilliseconds) +
                           ", the longest a loop is played");
  }
  // Where the music ends: after the loops, or at --to.
  const Wide whole = clock.ofTick(length * options.loops);
  Wide end = whole;
  if (options.toMilliseconds) end = std::min(end, clock.ofMilliseconds(*options.toMilliseconds));
  const Wide longestEnd = clock.from() + clock.ofMilliseconds(options.longestRenderingMilliseconds);
  if (end > longestEnd) {
    end = longestEnd;
    result.notes.push_back("cut at " + timeText(options.fromMilliseconds + options.longestRenderingMilliseconds) +
                           ", the longest rendering");
  }
  if (end < clock.from()) {
    result.notes.push_back("nothing to render: --from is past the end of the music");
    result.nothing = true;
    result.rendered = true;
    return result;
  }

  OutputStage stage(synthRate, options.sampleRate, sink, options.outputThread);
  if (!stage.error().empty()) {
    result.error = stage.error();
    return result;
  }
  stage.skip(clock.framesBeforeFrom(options.sampleRate));
  const std::uint64_t musicEnd = clock.outputFrame(end, options.sampleRate);
  const bool fading = options.fadeMilliseconds > 0;
  if (fading) {
    const std::uint64_t fade =
        clock.outputFrame(clock.from() + clock.ofMilliseconds(options.fadeMilliseconds), options.sampleRate);
    stage.fadeOut(musicEnd - std::min(musicEnd, fade), musicEnd);
  }

  Renderer renderer(synth, stage);
  for (unsigned pass = 0; pass < options.loops && !stage.failed(); ++pass) {
    const std::uint64_t base = length * pass;
    const Wide start = clock.ofTick(base);
    if (pass > 0) {
      if (start >= end) break;
      if (start >= clock.from()) renderer.renderTo(clock.synthFrame(start, synthRate));
      synth.loop();
    }
    const std::unique_ptr<ScoreFile> file = open();
    if (!file) {
      result.error = "cannot be read again";
      return result;
    }
    const Wide passEnd = clock.ofTick(base + length);
    LoopPass consumer(clock, std::min(passEnd, end), !loopCut && passEnd <= end, base, channels, synth, renderer);
    EventDecoder decoder(*file, scoreStart, DecodeUntil::EndOfScore);
    decoder.decode(consumer);
  }
  renderer.renderTo(clock.synthFrame(end, synthRate));

  if (fading) {
    // The fade ends the output: a few frames more, so that its last one
    // comes out of the resampler whatever its rounding.
    renderer.push(kPastTheFade);
    stage.finish();
  } else {
    synth.stop();
    // The tails, in pieces of 10 ms, until one is silent (or the
    // synthesizer is) or the longest tail is out.
    const std::uint64_t piece = std::max<std::uint64_t>(1, synthRate / 100);
    const std::uint64_t longestTail = options.longestTailMilliseconds * synthRate / 1000;
    for (std::uint64_t made = 0; made < longestTail && !stage.failed(); made += piece) {
      bool silent = true;
      for (std::uint64_t left = piece; left > 0;) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, Renderer::kPiece));
        silent = renderer.push(count) && silent;
        left -= count;
      }
      if (silent || synth.silent()) break;
    }
    stage.finish();
  }
  if (stage.failed()) {
    result.sinkFailed = true;
    result.error = "cannot be written";
    return result;
  }
  result.rendered = true;
  result.frames = stage.written();
  return result;
}

}  // namespace scorevue::play
