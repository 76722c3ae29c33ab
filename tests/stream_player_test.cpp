// The streaming player against the renderer scoreplay writes with: the
// same frames however the fills are cut, for each synthesizer; looping
// with no gap; seeking as --from starts; position and length; changes
// made while the player runs ahead of its caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/soundfont_synth.h"
#include "opl/genmidi_bank.h"
#include "play/opl_playback.h"
#include "play/render_midi.h"
#include "play/soundfont_playback.h"
#include "play/stream_player.h"
#include "support/genmidi_writer.h"
#include "support/kept_frames.h"
#include "support/midi_sinks.h"
#include "support/score_writer.h"
#include "support/smf_writer.h"
#include "timeline/render_score.h"

namespace scorevue::testing {
namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

bool haveSoundFont() { return std::filesystem::exists(kSoundFont); }

// Long release tails (rate 3 of 15) on every instrument but the first.
const opl::GenmidiBank& bank() {
  static const opl::GenmidiBank kBank =
      *opl::readGenmidiBank(makeTestGenmidi([](std::size_t record, opl::Instrument& i) {
         if (record != 0) setReleaseRate(i, 3);
       })).bank;
  return kBank;
}

// A few seconds of two channels: notes, an instrument change, the wheel,
// volume and pan, a chord; `held` leaves its last notes sounding to the
// end of the music, for the release tails.
std::vector<std::uint8_t> tune(bool held) {
  ScoreWriter w;
  w.instrument(0, 0).instrument(1, 5).controller(1, 4, 20);
  for (int i = 0; i < 6; ++i) {
    w.play(0, 60 + i, 100 - 5 * i).wait(9).wheel(0, 128 + 10 * i).play(1, 48 + 2 * i, 90).wait(23);
    w.release(0, 60 + i).controller(1, 3, 70 + i).wait(5).release(1, 48 + 2 * i).wait(11);
  }
  w.play(1, 52, 110).play(1, 55).play(1, 59).wait(60);
  if (!held) w.release(1, 52).release(1, 55).release(1, 59);
  return w.wait(3).bytes();
}

play::SynthMaker makerOf(const play::RenderOptions& options) {
  if (options.synth == play::SynthKind::SoundFont)
    return [options](std::string& error) -> std::unique_ptr<play::PlaybackSynth> {
      const std::uint32_t rate = play::soundfontRate(options.ticksPerSecond, options.sampleRate);
      std::unique_ptr<audio::SoundFontSynth> synth = audio::SoundFontSynth::open(kSoundFont, rate, error);
      if (!synth) return nullptr;
      return std::make_unique<play::SoundFontPlayback>(std::move(synth), rate);
    };
  return [options](std::string&) -> std::unique_ptr<play::PlaybackSynth> {
    return std::make_unique<play::OplPlayback>(bank(), play::driverOptions(options), play::chipOptions(options));
  };
}

// What scoreplay writes: renderScore, its output stage on its own thread.
std::vector<float> rendered(const std::vector<std::uint8_t>& score, const play::RenderOptions& options) {
  std::string error;
  const std::unique_ptr<play::PlaybackSynth> synth = makerOf(options)(error);
  EXPECT_TRUE(synth) << error;
  KeptFrames frames;
  const play::Rendering rendering = play::renderScore(openerOf(score), options, *synth, frames);
  EXPECT_TRUE(rendering.rendered) << rendering.error;
  EXPECT_EQ(rendering.frames * 2, frames.samples.size());
  return frames.samples;
}

// Every frame the player makes, in fills of `piece` frames (the last may
// be short: then the next gives none), up to `most` frames.
std::vector<float> streamed(play::StreamPlayer& player, std::size_t piece, std::size_t most = SIZE_MAX) {
  std::vector<float> out;
  std::vector<float> buffer(2 * piece);
  while (out.size() / 2 < most) {
    const std::size_t asked = std::min(piece, most - out.size() / 2);
    const std::size_t made = player.fill(buffer.data(), asked);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(2 * made));
    if (made < asked) {
      EXPECT_EQ(player.fill(buffer.data(), piece), 0u);
      break;
    }
  }
  return out;
}

std::unique_ptr<play::StreamPlayer> scorePlayer(const std::vector<std::uint8_t>& score,
                                                const play::RenderOptions& options) {
  std::string error;
  std::unique_ptr<play::StreamPlayer> player = play::StreamPlayer::ofScore(score, options, makerOf(options), error);
  EXPECT_TRUE(player) << error;
  return player;
}

struct SameCase {
  const char* name;
  play::SynthKind synth;
  opl::DriverVersion driver;
  std::uint32_t rate;
  bool held;  // long tails
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class SameFrames : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameFrames, AsTheRendererMakesThemForEveryCutOfTheFills) {
  const SameCase& c = GetParam();
  if (c.synth == play::SynthKind::SoundFont && !haveSoundFont()) GTEST_SKIP() << "no " << kSoundFont;
  play::RenderOptions options;
  options.synth = c.synth;
  options.driverVersion = c.driver;
  options.sampleRate = c.rate;
  const std::vector<std::uint8_t> score = tune(c.held);
  const std::vector<float> expected = rendered(score, options);
  ASSERT_GT(expected.size(), 2u * c.rate);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, expected.size() / 2 + 100}) {
    SCOPED_TRACE(piece);
    const std::unique_ptr<play::StreamPlayer> player = scorePlayer(score, options);
    ASSERT_TRUE(player);
    const std::vector<float> got = streamed(*player, piece);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(player->position(), player->length());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Synths, SameFrames,
    ::testing::Values(SameCase{"opl", play::SynthKind::Opl, opl::DriverVersion::Doom19, 44100, false},
                      SameCase{"opl3", play::SynthKind::Opl3, opl::DriverVersion::Doom19, 44100, false},
                      SameCase{"opl_doom1_1666", play::SynthKind::Opl, opl::DriverVersion::Doom1v1666, 44100, false},
                      SameCase{"opl3_22050", play::SynthKind::Opl3, opl::DriverVersion::Doom19, 22050, false},
                      SameCase{"opl_48000_long_tails", play::SynthKind::Opl, opl::DriverVersion::Doom19, 48000, true},
                      SameCase{"soundfont", play::SynthKind::SoundFont, opl::DriverVersion::Doom19, 44100, true}),
    [](const auto& param) { return std::string(param.param.name); });

// A MIDI file through the SoundFont synthesizer, as renderMidi plays it.
TEST(StreamPlayer, AMidiFileThroughTheSoundFontGivesRenderMidisFrames) {
  if (!haveSoundFont()) GTEST_SKIP() << "no " << kSoundFont;
  // 96 ticks a beat at 120 beats a minute; 60 from tick 96 on.
  const std::vector<std::uint8_t> midi =
      smf("0000 0001 0060", {"00 C0 18  00 90 3C 64  60 80 3C 00  00 FF 51 03 0F 42 40  00 90 40 64  81 40 80 40 00 "
                             "00 91 43 50  60 81 43 00  00 FF 2F 00"});
  play::RenderOptions options;
  options.synth = play::SynthKind::SoundFont;
  const std::uint32_t rate = play::midiSynthRate(options.sampleRate);
  std::string error;
  std::unique_ptr<audio::SoundFontSynth> synth = audio::SoundFontSynth::open(kSoundFont, rate, error);
  ASSERT_TRUE(synth) << error;
  KeptFrames frames;
  ASSERT_TRUE(play::renderMidi(midi, options, *synth, rate, frames).rendered);
  const play::MidiSynthMaker make = [](std::uint32_t r, std::string& e) {
    return audio::SoundFontSynth::open(kSoundFont, r, e);
  };
  for (const std::size_t piece : {std::size_t{7}, std::size_t{4096}}) {
    std::unique_ptr<play::StreamPlayer> player = play::StreamPlayer::ofMidi(midi, options, make, error);
    ASSERT_TRUE(player) << error;
    // A beat of 0.5 s, then two beats of 1 s each, then one more.
    EXPECT_EQ(player->length(), 3500u);
    const std::vector<float> got = streamed(*player, piece);
    ASSERT_EQ(got.size(), frames.samples.size()) << piece;
    EXPECT_TRUE(got == frames.samples) << piece;
  }
}

// The looping player's passes follow each other as a rendering of three
// loops does (the channels reset, the chip's voices going on): exactly
// its frames for two whole passes, and frames for ever after.
TEST(StreamPlayer, LoopingTheSecondPassFollowsTheFirstWithNoGap) {
  for (const play::SynthKind synth : {play::SynthKind::Opl, play::SynthKind::Opl3}) {
    SCOPED_TRACE(static_cast<int>(synth));
    play::RenderOptions options;
    options.synth = synth;
    const std::vector<std::uint8_t> score = tune(true);
    play::RenderOptions three = options;
    three.loops = 3;
    const std::vector<float> expected = rendered(score, three);
    // The output frame of the third pass's first tick.
    three.loops = 1;
    const std::optional<play::LoopFrames> loop = play::loopOfRendering(openerOf(score), three);
    ASSERT_TRUE(loop);
    const std::unique_ptr<play::StreamPlayer> player = scorePlayer(score, options);
    player->setLooping(true);
    const std::vector<float> got = streamed(*player, 1000, loop->end);
    ASSERT_EQ(got.size(), 2 * loop->end);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
    // Ten passes more, all whole.
    const std::size_t more = 10 * loop->start;
    EXPECT_EQ(streamed(*player, 4096, more).size(), 2 * more);
  }
}

// Looping turned off in the second pass: that pass is the last, then the
// tails, as two loops render.
TEST(StreamPlayer, LoopingTurnedOffMakesThePassThatPlaysTheLast) {
  play::RenderOptions options;
  const std::vector<std::uint8_t> score = tune(true);
  play::RenderOptions two = options;
  two.loops = 2;
  const std::vector<float> expected = rendered(score, two);
  const std::unique_ptr<play::StreamPlayer> player = scorePlayer(score, options);
  player->setLooping(true);
  const std::optional<play::LoopFrames> loop = play::loopOfRendering(openerOf(score), options);
  std::vector<float> got = streamed(*player, 512, loop->start + 1000);
  player->setLooping(false);
  const std::vector<float> rest = streamed(*player, 512);
  got.insert(got.end(), rest.begin(), rest.end());
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// A seek starts the music afresh at the time, as --from does; to 0 it is
// a fresh start; past the end there is nothing more.
TEST(StreamPlayer, SeekingStartsAsFromDoes) {
  play::RenderOptions options;
  const std::vector<std::uint8_t> score = tune(false);
  const std::unique_ptr<play::StreamPlayer> player = scorePlayer(score, options);
  const std::vector<float> fresh = streamed(*player, 4096);
  for (const std::uint64_t at : {1234u, 0u, 40u}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(player->seek(at));
    EXPECT_EQ(player->position(), at);
    play::RenderOptions from = options;
    from.fromMilliseconds = at;
    const std::vector<float> expected = at == 0 ? fresh : rendered(score, from);
    const std::vector<float> got = streamed(*player, 777);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
  }
  std::vector<float> buffer(2 * 64);
  for (const std::uint64_t past : {player->length() + 1, std::uint64_t{1} << 40}) {
    ASSERT_TRUE(player->seek(past));
    EXPECT_EQ(player->fill(buffer.data(), 64), 0u) << past;
    EXPECT_EQ(player->position(), player->length());
    EXPECT_EQ(player->error(), "");
  }
}

TEST(StreamPlayer, ThePositionAdvancesWithTheFramesAndWrapsWhenLooping) {
  play::RenderOptions options;
  options.sampleRate = 48000;
  // 700 ticks: 5 s at 140 a second.
  const std::vector<std::uint8_t> score = ScoreWriter().play(0, 60, 90).wait(700).release(0, 60).bytes();
  const std::unique_ptr<play::StreamPlayer> player = scorePlayer(score, options);
  EXPECT_EQ(player->length(), 5000u);
  EXPECT_EQ(player->position(), 0u);
  std::vector<float> buffer(2 * 48000);
  ASSERT_EQ(player->fill(buffer.data(), 48000), 48000u);
  EXPECT_EQ(player->position(), 1000u);
  ASSERT_EQ(player->fill(buffer.data(), 24), 24u);
  EXPECT_EQ(player->position(), 1000u);
  ASSERT_EQ(player->fill(buffer.data(), 24), 24u);
  EXPECT_EQ(player->position(), 1001u);
  player->setLooping(true);
  ASSERT_TRUE(player->seek(12300));  // 2.3 s into the third pass
  EXPECT_EQ(player->position(), 2300u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(player->fill(buffer.data(), 48000), 48000u);
  EXPECT_EQ(player->position(), 300u);
  // Not looping, the position stops at the length through the tails.
  player->setLooping(false);
  ASSERT_TRUE(player->seek(4500));
  while (player->fill(buffer.data(), 4800) > 0) {
  }
  EXPECT_EQ(player->position(), 5000u);
}

// Each player has its own state: two played by turns, a piece each, give
// what each gives alone.
TEST(StreamPlayer, TwoPlayersByTurnsGiveWhatEachGivesAlone) {
  play::RenderOptions opl;
  play::RenderOptions opl3;
  opl3.synth = play::SynthKind::Opl3;
  const std::vector<std::uint8_t> first = tune(false);
  const std::vector<std::uint8_t> second = tune(true);
  const std::unique_ptr<play::StreamPlayer> a = scorePlayer(first, opl);
  const std::unique_ptr<play::StreamPlayer> b = scorePlayer(second, opl3);
  std::vector<float> gotA, gotB;
  std::vector<float> buffer(2 * 333);
  for (bool more = true; more;) {
    std::size_t made = a->fill(buffer.data(), 333);
    gotA.insert(gotA.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(2 * made));
    more = made > 0;
    made = b->fill(buffer.data(), 333);
    gotB.insert(gotB.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(2 * made));
    more = more || made > 0;
  }
  EXPECT_TRUE(gotA == rendered(first, opl));
  EXPECT_TRUE(gotB == rendered(second, opl3));
}

// Where the build has threads the player runs ahead of its caller; a
// pause before each change below gives it time to (no test waits on it).
void letItRunAhead() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// The output stage makes the frames a block (4096 at the synthesizer's
// rate) at a time, and the resampler holds some back: a change of looping
// this many frames or more before the end of a pass always reaches it, as
// it did when the player made its frames on the caller's thread.
constexpr std::size_t kInTime = 8192;

// A seek while the player is ahead (its queue full) or waiting at the end
// of a pass for its caller: what follows is --from's rendering, and the
// frames made ahead are dropped.
TEST(StreamPlayer, ASeekWhileAheadDropsWhatWasMadeAhead) {
  play::RenderOptions options;
  const std::vector<std::uint8_t> score = tune(true);
  const std::optional<play::LoopFrames> loop = play::loopOfRendering(openerOf(score), options);
  ASSERT_TRUE(loop);
  play::RenderOptions from = options;
  from.fromMilliseconds = 1234;
  const std::vector<float> expected = rendered(score, from);
  for (const std::size_t taken : {std::size_t{3000}, loop->start - 10}) {
    SCOPED_TRACE(taken);
    const std::unique_ptr<play::StreamPlayer> player = scorePlayer(score, options);
    player->setLooping(true);
    ASSERT_EQ(streamed(*player, 1000, taken).size(), 2 * taken);
    letItRunAhead();
    player->setLooping(false);
    ASSERT_TRUE(player->seek(1234));
    const std::vector<float> got = streamed(*player, 4096);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
  }
}

// Looping turned off, or on, at frames around the end of the first pass,
// while the player is ahead: the whole of what the caller gets is one
// rendering's, one pass (with its tails) or more; a change in good time
// reaches the pass's end, one after the second pass has begun does not.
TEST(StreamPlayer, ALoopingChangeWhileAheadTakesEffectWhereTheCallerIs) {
  play::RenderOptions options;
  const std::vector<std::uint8_t> score = tune(true);
  const std::optional<play::LoopFrames> loop = play::loopOfRendering(openerOf(score), options);
  ASSERT_TRUE(loop);
  const std::vector<float> one = rendered(score, options);
  play::RenderOptions more = options;
  more.loops = 2;
  const std::vector<float> two = rendered(score, more);
  more.loops = 3;
  const std::vector<float> three = rendered(score, more);
  const std::size_t start = loop->start;
  for (const bool off : {true, false}) {
    for (const std::size_t at :
         {start - 3 * kInTime, start - kInTime, start - 2000, start - 1, start, start + 1, start + 5000}) {
      SCOPED_TRACE(std::string(off ? "off at " : "on at ") + std::to_string(at));
      const std::unique_ptr<play::StreamPlayer> player = scorePlayer(score, options);
      player->setLooping(off);
      std::vector<float> got = streamed(*player, 700, at);
      ASSERT_EQ(got.size(), 2 * at);
      letItRunAhead();
      player->setLooping(!off);
      // Turned on, the music goes on for ever: as far as three passes
      // (or one with its tails, if longer) is enough to tell.
      const std::size_t most = off ? SIZE_MAX : std::max(one.size() / 2, loop->end) + 1 - at;
      const std::vector<float> rest = streamed(*player, 333, most);
      got.insert(got.end(), rest.begin(), rest.end());
      // Whether the change reached the first pass's end, and whether it did not.
      const bool reached =
          off ? got == one
              : got.size() >= 2 * loop->end &&
                    std::equal(three.begin(), three.begin() + static_cast<std::ptrdiff_t>(2 * loop->end), got.begin());
      const bool missed = got == (off ? two : one);
      EXPECT_TRUE(reached || missed);
      if (at + kInTime <= start) {
        EXPECT_TRUE(reached);
      }
      if (at >= start) {
        EXPECT_TRUE(missed);
      }
    }
  }
}

// A player dropped while its queue is full, or while it waits at the end
// of a pass for its caller, ends at once; another playing beside it is
// not disturbed.
TEST(StreamPlayer, APlayerDroppedWhileAheadEndsAndLeavesOthersBe) {
  play::RenderOptions options;
  const std::vector<std::uint8_t> score = tune(false);
  const std::optional<play::LoopFrames> loop = play::loopOfRendering(openerOf(score), options);
  ASSERT_TRUE(loop);
  const std::vector<float> expected = rendered(score, options);
  const std::unique_ptr<play::StreamPlayer> beside = scorePlayer(score, options);
  std::vector<float> got = streamed(*beside, 512, 5000);
  for (const std::size_t taken : {std::size_t{0}, std::size_t{100}, loop->start - 1}) {
    SCOPED_TRACE(taken);
    std::unique_ptr<play::StreamPlayer> player = scorePlayer(score, options);
    const std::vector<float> before = streamed(*player, 256, taken);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), expected.begin()));
    letItRunAhead();
    player.reset();
  }
  const std::vector<float> rest = streamed(*beside, 512);
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_TRUE(got == expected);
}

TEST(StreamPlayer, WhatCannotBePlayedIsRefused) {
  std::string error;
  const play::RenderOptions options;
  EXPECT_FALSE(play::StreamPlayer::ofScore({'M', 'U', 'S'}, options, makerOf(options), error));
  EXPECT_EQ(error, "not a MUS score");
  error.clear();
  EXPECT_FALSE(play::StreamPlayer::ofScore(
      tune(false), options,
      [](std::string& e) -> std::unique_ptr<play::PlaybackSynth> {
        e = "no synthesizer";
        return nullptr;
      },
      error));
  EXPECT_EQ(error, "no synthesizer");
  EXPECT_FALSE(play::StreamPlayer::ofMidi({'M', 'T', 'h', 'd'}, options, {}, error));
  EXPECT_EQ(error, "a MIDI file that cannot be read");
}

}  // namespace
}  // namespace scorevue::testing
