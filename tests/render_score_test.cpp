// The renderer's timeline, with a synthesizer that records when each call
// reaches it: events at their exact samples over a long score, the quiet
// stretch before --from, the cut at --to, loops, the fade and the tails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "opl/genmidi_bank.h"
#include "opl/opl_chip.h"
#include "play/opl_playback.h"
#include "play/soundfont_playback.h"
#include "support/genmidi_writer.h"
#include "support/kept_frames.h"
#include "support/midi_sinks.h"
#include "support/score_writer.h"
#include "timeline/render_score.h"

namespace scorevue::testing {
namespace {

// What reached the synthesizer, and at which of its frames.
struct Call {
  std::uint64_t frame;
  std::string what;  // "event 90" (the event byte, hex), "quiet 90", "loop", "stop"
  bool operator==(const Call&) const = default;
};

void PrintTo(const Call& c, std::ostream* os) { *os << c.what << " at " << c.frame; }

// Sounds 0.5 on both sides from a play to its release (any note), else
// nothing; a stop silences it at once.
class RecordingSynth final : public play::PlaybackSynth {
 public:
  explicit RecordingSynth(std::uint32_t rate) : rate_(rate) {}
  double rate() const override { return rate_; }
  void event(const ScoreEvent& e) override {
    record("event " + hex(e.byte & 0x7F));
    if (e.type() == EventType::PlayNote) ++sounding_;
    if (e.type() == EventType::ReleaseNote && sounding_ > 0) --sounding_;
  }
  void quietEvent(const ScoreEvent& e) override { record("quiet " + hex(e.byte & 0x7F)); }
  void loop() override { record("loop"); }
  void stop() override {
    record("stop");
    sounding_ = 0;
  }
  void render(float* stereo, std::size_t frames) override {
    for (std::size_t i = 0; i < 2 * frames; ++i) stereo[i] = sounding_ > 0 ? 0.5f : 0.0f;
    made_ += frames;
  }
  std::vector<Call> calls;

 private:
  static std::string hex(int byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0xF]};
  }
  void record(std::string what) { calls.push_back({made_, std::move(what)}); }

  std::uint32_t rate_;
  std::uint64_t made_ = 0;
  int sounding_ = 0;
};

struct Rendered {
  play::Rendering rendering;
  std::vector<Call> calls;
  std::vector<float> samples;
};

Rendered render(const std::vector<std::uint8_t>& score, const play::RenderOptions& options) {
  RecordingSynth synth(options.sampleRate);
  KeptFrames sink;
  Rendered run;
  run.rendering = play::renderScore(openerOf(score), options, synth, sink);
  run.calls = synth.calls;
  run.samples = std::move(sink.samples);
  return run;
}

std::uint64_t sampleOf(std::uint64_t tick, std::uint64_t rate, std::uint64_t ticksPerSecond) {
  return (tick * rate * 2 + ticksPerSecond) / (ticksPerSecond * 2);
}

TEST(RenderTimeline, EveryEventOfATenMinuteScoreLandsOnItsRoundedSample) {
  // Odd delays at 140 ticks a second: at 44 100 Hz a tick is 315 frames
  // exactly, at 48 000 Hz 342.857..., where summing rounded steps drifts.
  ScoreWriter writer;
  std::vector<std::uint64_t> ticks;
  std::uint64_t tick = 0;
  for (int i = 0; tick < 140 * 600; ++i) {
    ticks.push_back(tick);
    writer.play(0, 60, 100).wait(37);
    ticks.push_back(tick + 37);
    writer.release(0, 60).wait(64);
    tick += 101;
  }
  const std::vector<std::uint8_t> score = writer.bytes();
  for (const std::uint32_t rate : {44100u, 48000u}) {
    play::RenderOptions options;
    options.sampleRate = rate;
    const Rendered run = render(score, options);
    ASSERT_TRUE(run.rendering.rendered) << run.rendering.error;
    ASSERT_GE(run.calls.size(), ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i)
      ASSERT_EQ(run.calls[i].frame, sampleOf(ticks[i], rate, 140)) << "event " << i << " at " << rate;
    // The end of score comes at the last delay's end, then the stop.
    ASSERT_EQ(run.calls.size(), ticks.size() + 2);
    EXPECT_EQ(run.calls[ticks.size()], (Call{sampleOf(tick, rate, 140), "event 60"}));
    EXPECT_EQ(run.calls.back(), (Call{sampleOf(tick, rate, 140), "stop"}));
  }
}

TEST(RenderTimeline, AFromBetweenTicksStartsTheSynthesizerOnTheTickBefore) {
  // --from=0.51 lies 1.4 ticks after tick 70: the synthesizer starts at
  // tick 71, its events on whole ticks, and the output at 0.51 s.
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(72).play(0, 62).wait(70).bytes();
  play::RenderOptions options;
  options.fromMilliseconds = 510;
  const Rendered run = render(score, options);
  ASSERT_TRUE(run.rendering.rendered);
  const std::vector<Call> expected = {{0, "quiet 10"}, {315, "event 10"}, {315 * 71, "event 60"}, {315 * 71, "stop"}};
  EXPECT_EQ(run.calls, expected);
  // 142 ticks is 1.0142857 s: 0.5042857 s of output after --from, then a piece of tail.
  EXPECT_EQ(run.rendering.frames, 22239u + 441u);
}

TEST(RenderTimeline, BeforeFromEventsAreQuietAndTheOutputStartsAtFrom) {
  // Ticks 0, 70, 140, 210 at 140 ticks a second; --from=1 lands on the
  // third. What comes at the score's last tick is played, then the stop.
  const std::vector<std::uint8_t> score =
      ScoreWriter().instrument(0, 5).wait(70).play(0, 60, 90).wait(70).play(0, 62).wait(70).release(0, 62).bytes();
  play::RenderOptions options;
  options.fromMilliseconds = 1000;
  const Rendered run = render(score, options);
  ASSERT_TRUE(run.rendering.rendered);
  const std::vector<Call> expected = {
      {0, "quiet 40"}, {0, "quiet 10"}, {0, "event 10"}, {22050, "event 00"}, {22050, "event 60"}, {22050, "stop"},
  };
  EXPECT_EQ(run.calls, expected);
}

TEST(RenderTimeline, ToCutsTheMusicAndTheTailsFollow) {
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(280).release(0, 60).bytes();
  play::RenderOptions options;
  options.toMilliseconds = 500;
  const Rendered run = render(score, options);
  ASSERT_TRUE(run.rendering.rendered);
  const std::vector<Call> expected = {{0, "event 10"}, {22050, "stop"}};
  EXPECT_EQ(run.calls, expected);
  // The note sounds to the cut; then one silent piece of 10 ms ends the tail.
  EXPECT_EQ(run.rendering.frames, 22050u + 441u);
  EXPECT_EQ(run.samples[2 * 22049], 0.5f);
  EXPECT_EQ(run.samples[2 * 22050], 0.0f);
}

TEST(RenderTimeline, LoopsPlayTheScoreAgainWithoutStoppingItsNotes) {
  // Each loop starts where the last one ended, as a loop: nothing is stopped.
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(140).release(0, 61).bytes();
  play::RenderOptions options;
  options.loops = 3;
  const Rendered run = render(score, options);
  ASSERT_TRUE(run.rendering.rendered);
  const std::vector<Call> expected = {
      {0, "event 10"},     {44100, "event 00"},  {44100, "event 60"},  {44100, "loop"},
      {44100, "event 10"}, {88200, "event 00"},  {88200, "event 60"},  {88200, "loop"},
      {88200, "event 10"}, {132300, "event 00"}, {132300, "event 60"}, {132300, "stop"},
  };
  EXPECT_EQ(run.calls, expected);
  for (const std::uint64_t frame : {0u, 44099u, 44100u, 132299u}) EXPECT_EQ(run.samples[2 * frame], 0.5f) << frame;
}

TEST(RenderTimeline, AFadeEndsTheOutputAtTheEndOfTheMusic) {
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(280).bytes();
  play::RenderOptions options;
  options.fadeMilliseconds = 1000;
  const Rendered run = render(score, options);
  ASSERT_TRUE(run.rendering.rendered);
  // Two seconds of music, the second fading: no tail and no stop.
  ASSERT_EQ(run.rendering.frames, 88200u);
  EXPECT_EQ(run.samples[2 * 44099], 0.5f);
  EXPECT_FLOAT_EQ(run.samples[2 * 44100], 0.5f);
  EXPECT_NEAR(run.samples[2 * 66150], 0.25f, 1e-5);
  EXPECT_NEAR(run.samples[2 * 88199], 0.5f / 44100, 1e-6);
  EXPECT_EQ(run.calls.back().what, "event 60");
}

TEST(RenderTimeline, AHangingNoteTailIsCutAtTheLongestTailAndItsLast50MsFade) {
  // A synthesizer whose sound never dies away: the tail is cut at 10 s,
  // its last 50 ms falling in a straight line from full level to nothing.
  class Drone final : public play::PlaybackSynth {
   public:
    double rate() const override { return 8000; }
    void event(const ScoreEvent&) override {}
    void quietEvent(const ScoreEvent&) override {}
    void loop() override {}
    void stop() override {}
    void render(float* stereo, std::size_t frames) override {
      // A square wave of 2 kHz: a tone, never still.
      for (std::size_t i = 0; i < 2 * frames; ++i) stereo[i] = (i / 4) % 2 == 0 ? 0.25f : -0.25f;
    }
  } drone;
  KeptFrames sink;
  play::RenderOptions options;
  options.sampleRate = 8000;
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(140).bytes();
  const play::Rendering rendering = play::renderScore(openerOf(score), options, drone, sink);
  ASSERT_TRUE(rendering.rendered);
  ASSERT_EQ(rendering.frames, 8000u + 10 * 8000u);
  constexpr std::size_t kFade = 400;
  const std::size_t fadeStart = sink.samples.size() / 2 - kFade;
  for (std::size_t i = fadeStart - 100; i < fadeStart; ++i) ASSERT_EQ(std::fabs(sink.samples[2 * i]), 0.25f) << i;
  for (std::size_t i = 0; i < kFade; ++i)
    for (std::size_t side = 0; side < 2; ++side)
      ASSERT_NEAR(std::fabs(sink.samples[2 * (fadeStart + i) + side]),
                  0.25 * static_cast<double>(kFade - 1 - i) / (kFade - 1), 1e-6)
          << i;
  EXPECT_EQ(sink.samples.back(), 0.0f);
}

TEST(RenderTimeline, AToCutLeavesOutWhatComesAtTheCut) {
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(70).play(0, 62).wait(70).bytes();
  play::RenderOptions options;
  options.toMilliseconds = 500;
  const Rendered run = render(score, options);
  const std::vector<Call> expected = {{0, "event 10"}, {22050, "stop"}};
  EXPECT_EQ(run.calls, expected);
}

TEST(RenderTimeline, ALoopPastTheLongestIsCutThereWithANote) {
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(0xFFFFFFF).bytes();
  play::RenderOptions options;
  options.sampleRate = 8000;
  options.longestMilliseconds = 2500;
  const Rendered run = render(score, options);
  ASSERT_TRUE(run.rendering.rendered);
  EXPECT_EQ(run.rendering.frames, 20000u + 80u);
  ASSERT_EQ(run.rendering.notes.size(), 1u);
  EXPECT_EQ(run.rendering.notes[0], "played for its first 0:02.500, the longest a loop is played");
}

TEST(RenderTimeline, AFromPastTheEndRendersNothingAndSaysSo) {
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(140).release(0, 60).bytes();
  play::RenderOptions options;
  options.fromMilliseconds = 5000;
  const Rendered run = render(score, options);
  ASSERT_TRUE(run.rendering.rendered);
  EXPECT_TRUE(run.rendering.nothing);
  EXPECT_EQ(run.rendering.frames, 0u);
  EXPECT_EQ(run.rendering.notes, std::vector<std::string>{"nothing to render: --from is past the end of the music"});
}

TEST(RenderTimeline, NotesAtTheOnlyTickOfAnEmptyScoreSoundTheirTails) {
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).play(1, 64, 90).bytes();
  const Rendered run = render(score, {});
  ASSERT_TRUE(run.rendering.rendered);
  const std::vector<Call> expected = {{0, "event 10"}, {0, "event 11"}, {0, "event 60"}, {0, "stop"}};
  EXPECT_EQ(run.calls, expected);
}

TEST(RenderTimeline, TheWholeRenderingIsCutAtTheLongestWithANote) {
  // Loops of a second each, a hundred of them, cut at 2.5 s.
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(140).release(0, 60).bytes();
  play::RenderOptions options;
  options.sampleRate = 8000;
  options.loops = 100;
  options.longestRenderingMilliseconds = 2500;
  const Rendered run = render(score, options);
  ASSERT_TRUE(run.rendering.rendered);
  EXPECT_EQ(run.rendering.frames, 20000u + 80u);
  EXPECT_EQ(run.rendering.notes, std::vector<std::string>{"cut at 0:02.500, the longest rendering"});
}

TEST(RenderTimeline, ResampledOutputHasTheLengthOfTheMusicAtTheOutputRate) {
  // The synthesizer at 48 000 Hz, the output at 44 100: a faded end makes
  // the output exactly as long as the music, 2 s.
  RecordingSynth synth(48000);
  KeptFrames sink;
  play::RenderOptions options;
  options.fadeMilliseconds = 500;
  options.fromMilliseconds = 510;
  const std::vector<std::uint8_t> score =
      ScoreWriter().instrument(0, 1).wait(72).play(0, 60, 90).wait(285).release(0, 60).bytes();
  const play::Rendering rendering = play::renderScore(openerOf(score), options, synth, sink);
  ASSERT_TRUE(rendering.rendered);
  // 357 ticks is 2.55 s; from 0.51 s on, 2.04 s. The note starts at tick 72.
  EXPECT_EQ(rendering.frames, 89964u);
  EXPECT_NEAR(sink.samples[2 * 44100], 0.5f, 0.01f);
  EXPECT_LT(std::fabs(sink.samples.back()), 0.01f);
}

TEST(RenderTimeline, NoScoreIsAnError) {
  const std::vector<std::uint8_t> notScore = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  const Rendered run = render(notScore, {});
  EXPECT_FALSE(run.rendering.rendered);
  EXPECT_EQ(run.rendering.error, "not a MUS score");
  EXPECT_TRUE(run.samples.empty());
}

// The score with its header's channel counts set.
std::vector<std::uint8_t> withChannels(std::vector<std::uint8_t> score, std::uint8_t primary, std::uint8_t secondary) {
  score[8] = primary;
  score[9] = 0;
  score[10] = secondary;
  score[11] = 0;
  return score;
}

// The score through the FM driver and the emulated chip, at its own rate.
std::vector<float> fmSamples(const std::vector<std::uint8_t>& score, const play::RenderOptions& options,
                             play::Rendering* rendering = nullptr) {
  static const opl::GenmidiBank bank = *opl::readGenmidiBank(makeTestGenmidi()).bank;
  play::OplPlayback synth(bank, play::driverOptions(options));
  KeptFrames sink;
  const play::Rendering done = play::renderScore(openerOf(score), options, synth, sink);
  EXPECT_TRUE(done.rendered) << done.error;
  if (rendering != nullptr) *rendering = done;
  return sink.samples;
}

// Channel 1's events: an instrument (ignored as percussion), a volume, a
// wheel, a play of key 40 (a percussion key) and its release, beside a
// note on channel 0.
std::vector<std::uint8_t> channelScore(int channel) {
  return ScoreWriter()
      .instrument(0, 3)
      .instrument(channel, 7)
      .controller(channel, 3, 90)
      .play(0, 60, 100)
      .wheel(channel, 160)
      .play(channel, 40, 110)
      .wait(35)
      .release(channel, 40)
      .wait(35)
      .release(0, 60)
      .bytes();
}

TEST(HeaderChannels, AChannelTheHeaderDoesNotNamePlaysAsPercussion) {
  play::RenderOptions options;
  options.sampleRate = opl::kNativeRate;
  const std::vector<std::uint8_t> outside = withChannels(channelScore(1), 1, 0);
  play::Rendering rendering;
  const std::vector<float> played = fmSamples(outside, options, &rendering);
  EXPECT_EQ(rendering.outsideChannel, (play::OutsideChannel{1, 1, 0}));
  // As the same events on the percussion channel.
  play::Rendering moved;
  EXPECT_EQ(played, fmSamples(withChannels(channelScore(15), 1, 0), options, &moved));
  EXPECT_EQ(moved.outsideChannel, std::nullopt);
  // With the rule off, as written: as the score whose header names it.
  options.headerChannels = false;
  play::Rendering asWritten;
  const std::vector<float> written = fmSamples(outside, options, &asWritten);
  EXPECT_EQ(asWritten.outsideChannel, (play::OutsideChannel{1, 1, 0}));  // found all the same
  options.headerChannels = true;
  EXPECT_EQ(written, fmSamples(withChannels(channelScore(1), 2, 0), options));
  EXPECT_NE(written, played);
}

TEST(HeaderChannels, TheNamedChannelsAndTheFirstOutside) {
  struct Case {
    std::uint8_t primary, secondary;
    std::vector<int> channels;  // with a note each, in this order
    std::optional<play::OutsideChannel> outside;
  };
  const Case cases[] = {
      {9, 6, {0, 8, 10, 15}, std::nullopt},
      {9, 6, {0, 9, 12}, play::OutsideChannel{9, 9, 6}},
      {2, 0, {0, 1, 15, 4, 3}, play::OutsideChannel{4, 2, 0}},
      {0, 0, {15, 0}, play::OutsideChannel{0, 0, 0}},
      {3, 2, {11, 12, 2}, play::OutsideChannel{12, 3, 2}},
      {15, 0, {14, 10}, std::nullopt},  // the primary channels run past 10
  };
  for (const Case& c : cases) {
    ScoreWriter writer;
    for (const int channel : c.channels) writer.play(channel, 60, 100);
    const Rendered run = render(withChannels(writer.wait(1).bytes(), c.primary, c.secondary), {});
    ASSERT_TRUE(run.rendering.rendered);
    EXPECT_EQ(run.rendering.outsideChannel, c.outside) << int{c.primary} << " " << int{c.secondary};
    // What the synthesizer was given: the outside channels on 15.
    std::string expected;
    for (const int channel : c.channels) {
      const bool named = channel == 15 || channel < c.primary || (channel >= 10 && channel < 10 + c.secondary);
      expected += std::string("event ") + "1" + "0123456789ABCDEF"[named ? channel : 15] + ",";
    }
    std::string given;
    for (const Call& call : run.calls)
      if (call.what.starts_with("event 1")) given += call.what + ",";
    EXPECT_EQ(given, expected);
  }
  // An end of score on another channel is nothing played there.
  std::vector<std::uint8_t> score = withChannels(ScoreWriter().play(0, 60, 100).bytes(), 1, 0);
  score.back() = 0x63;
  EXPECT_EQ(render(score, {}).rendering.outsideChannel, std::nullopt);
}

// The output stage's work on the caller's thread, as the fuzzer asks: the
// same frames as on its own thread, through the resampler (the chip's rate
// to the output's), over many blocks of 4096 frames, with --from's frames
// dropped, with and without a fade, and with the tails.
TEST(OutputThread, TheCallersThreadWritesWhatItsOwnWrites) {
  const std::vector<std::uint8_t> score = ScoreWriter()
                                              .instrument(0, 3)
                                              .play(0, 60, 100)
                                              .wait(50)
                                              .play(1, 67, 90)
                                              .wheel(0, 170)
                                              .wait(60)
                                              .release(0, 60)
                                              .wait(30)
                                              .release(1, 67)
                                              .bytes();
  struct Case {
    std::uint32_t sampleRate;
    std::uint64_t fromMilliseconds, fadeMilliseconds;
  };
  for (const Case& c : {Case{44100, 0, 0}, Case{22050, 0, 400}, Case{8000, 310, 0}, Case{48000, 310, 250}}) {
    play::RenderOptions options;
    options.sampleRate = c.sampleRate;
    options.fromMilliseconds = c.fromMilliseconds;
    options.fadeMilliseconds = c.fadeMilliseconds;
    play::Rendering own;
    const std::vector<float> ownFrames = fmSamples(score, options, &own);
    options.outputThread = false;
    play::Rendering callers;
    const std::vector<float> callersFrames = fmSamples(score, options, &callers);
    // A second of music (from 0.31 s on: 0.69 s), the chip's blocks of 4096
    // frames a tenth of a second each.
    ASSERT_GE(ownFrames.size(), c.sampleRate) << c.sampleRate;
    EXPECT_EQ(callers.frames, own.frames) << c.sampleRate;
    EXPECT_EQ(callersFrames, ownFrames) << c.sampleRate;
    EXPECT_GT(*std::max_element(ownFrames.begin(), ownFrames.end()), 0.01f) << c.sampleRate;
  }
}

// A sink that refuses frames ends the rendering on either thread.
TEST(OutputThread, ARefusingSinkFailsTheRenderingOnTheCallersThread) {
  class Refusing final : public play::FrameSink {
   public:
    bool write(std::span<const float>) override { return ++writes < 2; }
    int writes = 0;
  };
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(1400).release(0, 60).bytes();
  for (const bool ownThread : {true, false}) {
    RecordingSynth synth(48000);
    Refusing sink;
    play::RenderOptions options;
    options.outputThread = ownThread;
    const play::Rendering rendering = play::renderScore(openerOf(score), options, synth, sink);
    EXPECT_FALSE(rendering.rendered) << ownThread;
    EXPECT_TRUE(rendering.sinkFailed) << ownThread;
    EXPECT_EQ(rendering.error, "cannot be written") << ownThread;
    // Ten seconds of music, cut short soon after the refusal: the release
    // reaches the synthesizer well before its frame 480 000.
    const auto release =
        std::find_if(synth.calls.begin(), synth.calls.end(), [](const Call& call) { return call.what == "event 00"; });
    ASSERT_NE(release, synth.calls.end()) << ownThread;
    EXPECT_LT(release->frame, 48000u) << ownThread;
  }
}

// The SoundFont synthesizer's rate: whole 64-frame blocks a tick, near the
// output rate, within the 8000 to 96 000 Hz it takes.
TEST(SoundFontRate, IsWholeBlocksATickNearTheOutputRateWithinWhatTheSynthesizerTakes) {
  struct Case {
    std::uint32_t ticksPerSecond, outputRate, expected;
  };
  const Case cases[] = {
      {140, 44100, 44800}, {140, 48000, 44800},  {140, 192000, 89600}, {140, 8000, 8960},     {1, 44100, 44096},
      {7, 8000, 8064},     {1500, 44100, 96000}, {1501, 44100, 44100}, {2000, 192000, 96000}, {65535, 8000, 8000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(play::soundfontRate(c.ticksPerSecond, c.outputRate), c.expected)
        << c.ticksPerSecond << " " << c.outputRate;
  for (const std::uint32_t ticks : {1u, 7u, 70u, 139u, 140u, 1000u, 1500u})
    for (const std::uint32_t output : {8000u, 22050u, 44100u, 48000u, 96000u, 192000u}) {
      const std::uint32_t rate = play::soundfontRate(ticks, output);
      EXPECT_EQ(rate % (ticks * 64), 0u) << ticks << " " << output;
      EXPECT_GE(rate, 8000u);
      EXPECT_LE(rate, 96000u);
    }
}

}  // namespace
}  // namespace scorevue::testing
