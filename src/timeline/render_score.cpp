// The render's timeline: a first pass for the score's length, then each
// loop's events at their samples, the quiet stretch before --from, the cut
// at --to, the fade, and the tails.
#include "timeline/render_score.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <optional>

#include "score/event_decoder.h"
#include "score/music_facts.h"
#include "score/score_header.h"
#include "text/tick_time.h"
#include "timeline/output_stage.h"
#include "timeline/render_steps.h"
#include "timeline/rendering_limits.h"
#include "timeline/score_clock.h"
#include "timeline/synth_frames.h"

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

namespace {

// The score's events as cues, pass after pass: each event at its exact
// sample, played where a pass ends as the score does, not where it is cut
// (--to, or the longest loop); before --from, quietly.
class ScoreCues final : public MusicCues {
 public:
  ScoreCues(const ScoreOpener& open, const ScorePass& pass, const ScoreClock& clock, Wide end, unsigned passes,
            PlaybackSynth& synth)
      : open_(open),
        pass_(pass),
        clock_(clock),
        end_(end),
        passes_(passes),
        synth_(synth),
        rate_(static_cast<std::uint32_t>(synth.rate())) {}

  std::optional<std::uint64_t> next() override {
    while (error_.empty()) {
      if (!decoder_) {
        if (started_ > 0) turning();
        if (!forever_ && started_ >= passes_) return std::nullopt;
        if (started_ > 0) {
          const Wide start = clock_.ofTick(pass_.length * started_);
          if (start >= end_) return std::nullopt;
          if (!looped_) {
            cue_ = Cue::Loop;
            return start >= clock_.from() ? clock_.synthFrame(start, rate_) : 0;
          }
        }
        openPass();
        continue;
      }
      if (events_.empty() && !refill()) {
        turning();
        closePass();
        continue;
      }
      const ScoreEvent e = events_.front();
      events_.pop_front();
      const Wide at = clock_.ofTick(tick_);
      const Wide passEnd = clock_.ofTick(pass_.length * (started_ + 1));
      const Wide stop = std::min(passEnd, end_);
      const bool stopIncluded = !pass_.cut && passEnd <= end_;
      if (at > stop || (at == stop && !stopIncluded)) {
        turning();
        closePass();
        continue;
      }
      tick_ += delayOf(e);
      if (e.dataCutOff()) continue;
      event_ = pass_.channels.played(e);
      if (at < clock_.from()) {
        cue_ = Cue::Quiet;
        return 0;
      }
      cue_ = Cue::Event;
      return clock_.synthFrame(at, rate_);
    }
    return std::nullopt;
  }

  void play() override {
    switch (cue_) {
      case Cue::Loop:
        turning();
        synth_.loop();
        looped_ = true;
        break;
      case Cue::Quiet: synth_.quietEvent(event_); break;
      case Cue::Event: synth_.event(event_); break;
    }
  }

  std::uint64_t end() const override { return clock_.synthFrame(end_, rate_); }
  const std::string& error() const override { return error_; }
  void stop() override { synth_.stop(); }
  bool silent() const override { return synth_.silent(); }

  void loopForever(bool on) override {
    if (pass_.length == 0) return;  // a score of no length has nothing to repeat
    forever_ = on;
    if (on) {
      end_ = ~Wide{0};
    } else if (end_ == ~Wide{0}) {
      // The pass that plays is the last (or the first, when none has started).
      const std::uint64_t passes = decoder_ || looped_ ? started_ + 1 : std::max<std::uint64_t>(started_, 1);
      passes_ = passes;
      end_ = clock_.ofTick(pass_.length * passes);
    }
  }

 private:
  enum class Cue { Loop, Quiet, Event };

  // The events the decoder hands out, kept until they are played.
  struct Queue : EventConsumer {
    static constexpr std::size_t kEnough = 256;
    void event(const ScoreEvent& e) {
      ScoreEvent kept = e;
      kept.delay.bytes = nullptr;  // valid only during the call
      events->push_back(kept);
      ended = ended || e.type() == EventType::EndOfScore;
    }
    bool stopped() const { return events->size() >= kEnough; }
    std::deque<ScoreEvent>* events = nullptr;
    bool ended = false;
  };

  void openPass() {
    file_ = open_();
    if (!file_) {
      error_ = "cannot be read again";
      return;
    }
    decoder_.emplace(*file_, pass_.scoreStart, DecodeUntil::EndOfScore);
    queue_ = Queue{};
    queue_.events = &events_;
    events_.clear();
    tick_ = pass_.length * started_;
  }

  // More events from the decoder; false when it has no more.
  bool refill() {
    if (queue_.ended) return false;
    decoder_->decode(queue_);
    return !events_.empty();
  }

  void closePass() {
    decoder_.reset();
    file_.reset();
    events_.clear();
    ++started_;
    looped_ = false;
  }

  const ScoreOpener& open_;
  const ScorePass pass_;
  const ScoreClock clock_;
  Wide end_;
  std::uint64_t passes_;
  PlaybackSynth& synth_;
  std::uint32_t rate_;
  bool forever_ = false;
  std::uint64_t started_ = 0;  // the passes ended
  bool looped_ = false;        // the synthesizer has been told of the pass that opens next
  std::unique_ptr<ScoreFile> file_;
  std::optional<EventDecoder> decoder_;
  Queue queue_;
  std::deque<ScoreEvent> events_;
  std::uint64_t tick_ = 0;
  Cue cue_ = Cue::Event;
  ScoreEvent event_;
  std::string error_;
};

}  // namespace

ScoreRender::ScoreRender(const ScoreOpener& open, const RenderOptions& options, PlaybackSynth& synth, FrameSink& sink) {
  const std::optional<ScorePass> read = readPass(open, options);
  if (!read) {
    result_.error = "not a MUS score";
    return;
  }
  const std::uint64_t length = read->length;  // of one loop, in ticks
  result_.outsideChannel = read->outside;
  if (read->cut) noteLoopCut(options, result_);

  const ScoreClock clock(options.ticksPerSecond, options.fromMilliseconds);
  const auto synthRate = static_cast<std::uint32_t>(synth.rate());
  const unsigned loops = options.loopTags ? 2 : options.loops;
  // Where the music ends: after the loops, or at --to.
  const Wide whole = clock.ofTick(length * loops);
  Wide end = whole;
  if (options.toMilliseconds) end = std::min(end, clock.ofMilliseconds(*options.toMilliseconds));
  const Wide longestEnd = clock.from() + clock.ofMilliseconds(options.longestRenderingMilliseconds);
  if (!settleEnd(end, clock.from(), longestEnd, options, result_)) return;

  OutputStage* stage = openStage(synthRate, options, sink);
  if (!stage) return;
  stage->skip(clock.framesBeforeFrom(options.sampleRate));
  std::optional<LoopFrames> loop;
  if (options.loopTags) loop = loopOf(clock, length, options.sampleRate);
  std::optional<std::uint64_t> fade;
  if (options.fadeMilliseconds > 0)
    fade = clock.outputFrame(clock.from() + clock.ofMilliseconds(options.fadeMilliseconds), options.sampleRate);
  endMusicAt(clock.outputFrame(end, options.sampleRate), loop, fade);
  start(
      std::make_unique<ScoreCues>(open, *read, clock, end, loops, synth),
      [&synth](float* stereo, std::size_t count) { synth.render(stereo, count); }, options, synthRate);
}

std::optional<PassLength> passLength(const ScoreOpener& open, const RenderOptions& options) {
  const std::optional<ScorePass> pass = readPass(open, options);
  if (!pass) return std::nullopt;
  return PassLength{pass->length * 1000, options.ticksPerSecond};
}

Rendering renderScore(const ScoreOpener& open, const RenderOptions& options, PlaybackSynth& synth, FrameSink& sink) {
  ScoreRender render(open, options, synth, sink);
  while (render.step()) {
  }
  return render.result();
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
