// The render's timeline: a first pass for the score's length, then each
// loop's events at their samples, the quiet stretch before --from, the cut
// at --to, the fade, and the tails.
#include "play/render_score.h"

#include <algorithm>
#include <array>
#include <optional>

#include "play/output_stage.h"
#include "play/rendering_limits.h"
#include "play/score_clock.h"
#include "play/synth_frames.h"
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

// One pass over the score's events, from `base` ticks on, up to `stop`:
// an event there is played where the pass ends there as the score does,
// not where it is cut (--to, or the longest loop).
class LoopPass : public EventConsumer {
 public:
  LoopPass(const ScoreClock& clock, Wide stop, bool stopIncluded, std::uint64_t base, const ChannelRule& rule,
           PlaybackSynth& synth, SynthFrames& renderer)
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
  SynthFrames& renderer_;
  bool ended_ = false;
};

// What the first reading of a score finds: where its events start, the
// channels its header names, one pass's length in ticks (cut at the
// longest a loop is played: a damaged score's delays can run for years),
// and the first channel the header does not name.
struct ScorePass {
  std::uint16_t scoreStart = 0;
  ChannelRule channels;
  std::uint64_t length = 0;
  bool cut = false;
  std::optional<OutsideChannel> outside;
};

std::optional<ScorePass> readPass(const ScoreOpener& open, const RenderOptions& options) {
  std::unique_ptr<ScoreFile> file = open();
  const std::optional<ScoreHeader> header = file ? readScoreHeader(*file) : std::nullopt;
  if (!header) return std::nullopt;
  ScorePass pass{header->scoreStart, ChannelRule(*header, options.headerChannels), 0, false, std::nullopt};
  LengthCounter counter(pass.channels);
  EventDecoder decoder(*file, pass.scoreStart, DecodeUntil::EndOfScore);
  decoder.decode(counter);
  pass.length = counter.ticks;
  pass.outside = counter.outside;
  const std::uint64_t longest = options.longestMilliseconds * options.ticksPerSecond / 1000;
  pass.cut = pass.length > longest;
  if (pass.cut) pass.length = longest;
  return pass;
}

// The loop of a loop-tagged rendering: each boundary the output frame of
// a pass's first tick, rounded once from its exact time.
LoopFrames loopOf(const ScoreClock& clock, std::uint64_t length, std::uint32_t rate) {
  return {clock.outputFrame(clock.ofTick(length), rate), clock.outputFrame(clock.ofTick(2 * length), rate)};
}

}  // namespace

std::optional<LoopFrames> loopOfRendering(const ScoreOpener& open, const RenderOptions& options) {
  const std::optional<ScorePass> pass = readPass(open, options);
  if (!pass) return std::nullopt;
  return loopOf(ScoreClock(options.ticksPerSecond, 0), pass->length, options.sampleRate);
}

Rendering renderScore(const ScoreOpener& open, const RenderOptions& options, PlaybackSynth& synth, FrameSink& sink) {
  Rendering result;
  const std::optional<ScorePass> read = readPass(open, options);
  if (!read) {
    result.error = "not a MUS score";
    return result;
  }
  const std::uint16_t scoreStart = read->scoreStart;
  const ChannelRule& channels = read->channels;
  const std::uint64_t length = read->length;  // of one loop, in ticks
  const bool loopCut = read->cut;
  result.outsideChannel = read->outside;
  if (loopCut) noteLoopCut(options, result);

  const ScoreClock clock(options.ticksPerSecond, options.fromMilliseconds);
  const auto synthRate = static_cast<std::uint32_t>(synth.rate());
  const unsigned loops = options.loopTags ? 2 : options.loops;
  // Where the music ends: after the loops, or at --to.
  const Wide whole = clock.ofTick(length * loops);
  Wide end = whole;
  if (options.toMilliseconds) end = std::min(end, clock.ofMilliseconds(*options.toMilliseconds));
  const Wide longestEnd = clock.from() + clock.ofMilliseconds(options.longestRenderingMilliseconds);
  if (!settleEnd(end, clock.from(), longestEnd, options, result)) return result;

  OutputStage stage(synthRate, options.sampleRate, sink, options.outputThread);
  if (!stage.error().empty()) {
    result.error = stage.error();
    return result;
  }
  stage.skip(clock.framesBeforeFrom(options.sampleRate));
  const std::uint64_t musicEnd = clock.outputFrame(end, options.sampleRate);
  if (options.loopTags) {
    result.loop = loopOf(clock, length, options.sampleRate);
    stage.endAt(musicEnd);
  }
  const bool fading = options.fadeMilliseconds > 0;
  if (fading) {
    const std::uint64_t fade =
        clock.outputFrame(clock.from() + clock.ofMilliseconds(options.fadeMilliseconds), options.sampleRate);
    stage.fadeOut(musicEnd - std::min(musicEnd, fade), musicEnd);
  }

  SynthFrames renderer([&synth](float* stereo, std::size_t count) { synth.render(stereo, count); }, stage);
  for (unsigned pass = 0; pass < loops && !stage.failed(); ++pass) {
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

  endRendering(
      renderer, stage, options, synthRate, [&synth] { synth.stop(); }, [&synth] { return synth.silent(); });
  finishRendering(stage, result);
  return result;
}

std::optional<std::uint64_t> musicMilliseconds(const ScoreOpener& open, const RenderOptions& options) {
  std::unique_ptr<ScoreFile> file = open();
  const std::optional<ScoreHeader> header = file ? readScoreHeader(*file) : std::nullopt;
  if (!header) return std::nullopt;
  const ChannelRule channels(*header, options.headerChannels);
  LengthCounter counter(channels);
  EventDecoder decoder(*file, header->scoreStart, DecodeUntil::EndOfScore);
  decoder.decode(counter);
  const std::uint64_t longest = options.longestMilliseconds * options.ticksPerSecond / 1000;
  const std::uint64_t loop = std::min(counter.ticks, longest);
  std::uint64_t end = loop * options.loops * 1000 / options.ticksPerSecond;
  if (options.toMilliseconds) end = std::min(end, *options.toMilliseconds);
  end = std::min(end, options.fromMilliseconds + options.longestRenderingMilliseconds);
  return end > options.fromMilliseconds ? end - options.fromMilliseconds : 0;
}

}  // namespace scorevue::play
