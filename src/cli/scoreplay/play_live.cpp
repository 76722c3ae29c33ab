// Playing the scores: each rendered on a thread of its own into the sound
// output, while this one reads keys and redraws the position line.
#include "cli/scoreplay/play_live.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "cli/common/midi_subject.h"
#include "cli/common/output_plan.h"
#include "cli/scoreplay/play_run.h"
#include "cli/scoreplay/terminal_keys.h"
#include "cli/scoreplay_base/play_bank.h"
#include "cli/scoreplay_base/play_formats.h"
#include "cli/scoreplay_base/play_plan.h"
#include "opl/driver_version.h"
#include "score/score_header.h"
#include "speaker/sdl_speaker.h"
#include "timeline/frame_sink.h"
#include "timeline/render_score.h"

namespace scorevue {
namespace {

// Also the wait given to each key read, so it bounds how often the position is redrawn while no
// key is pressed.
constexpr std::chrono::milliseconds kRedraw{100};
// The most of a score on a pipe that is kept to be played.
constexpr std::uint64_t kLargestScore = 64 << 20;

// Rounds down to whole seconds and never carries minutes into hours: 3725000 ms is 3725 s, shown
// as "62:05".
std::string clockText(std::uint64_t milliseconds) {
  const std::uint64_t seconds = milliseconds / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

// Lets the renderer write straight to the sound output and passes the speaker's result back. It
// holds a reference, so the speaker must outlive it.
class SpeakerFrames final : public play::FrameSink {
 public:
  explicit SpeakerFrames(Speaker& speaker) : speaker_(speaker) {}
  bool write(std::span<const float> stereo) override { return speaker_.write(stereo); }

 private:
  Speaker& speaker_;
};

// The line on the terminal, drawn over itself.
class PositionLine {
 public:
  PositionLine(std::FILE* err, bool wanted) : err_(err), shown_(wanted && ::isatty(::fileno(err)) == 1) {}
  void draw(const std::string& text) {
    if (!shown_) return;
    std::string out = "\r" + text;
    // Spaces cover what is left of a longer line: after 20 characters, a text of 15 gets 5 more.
    // `width_` then holds the text's own length, as the padding leaves nothing to erase.
    if (text.size() < width_) out.append(width_ - text.size(), ' ');
    width_ = text.size();
    std::fputs(out.c_str(), err_);
    std::fflush(err_);
  }
  void clear() {
    // A width of 0 means nothing is drawn, so repeated calls do nothing. It is called before a
    // message is printed, which would otherwise run on from the position.
    if (!shown_ || width_ == 0) return;
    std::fprintf(err_, "\r%s\r", std::string(width_, ' ').c_str());
    std::fflush(err_);
    width_ = 0;
  }

 private:
  std::FILE* err_;
  bool shown_;
  std::size_t width_ = 0;
};

// Played is also the value while a score is still sounding; the key loop leaves it as soon as it
// becomes anything else.
enum class Ending { Played, Next, Quit, Interrupted, Failed };

}  // namespace

std::string positionText(const std::string& name, std::uint64_t playedMilliseconds, std::uint64_t wholeMilliseconds,
                         const std::string& synth, bool paused) {
  // The played time is capped at the whole, so the line never shows a position past the end.
  std::string text = name + "  " + clockText(std::min(playedMilliseconds, wholeMilliseconds)) + " / " +
                     clockText(wholeMilliseconds) + "  " + synth;
  if (paused) text += "  (paused)";
  return text;
}

int playLive(const PlayOptions& asked, const PlaySetup& shared, ToolStreams streams) {
  // Rendered as a file is, by the same synth, driver, chip and filter, at
  // the rate a WAV file would have.
  PlayOptions options = asked;
  options.render.sampleRate = outputRate(PlayFormat::Wav, asked);
  FoundItems<PlayItem> found = findItems<PlayItem>(options.files, true);
  std::string error;
  std::unique_ptr<Speaker> speaker = Speaker::open(options.render.sampleRate, error);
  if (!speaker) {
    std::fprintf(streams.err, "scoreplay: error: no sound output: %s\n", error.c_str());
    return kNotRendered;
  }
  const std::string synth = options.render.synth == play::SynthKind::SoundFont
                                ? std::string(synthName(options.render.synth))
                                : std::string(opl::driverVersionName(options.render.driverVersion)) + " " +
                                      std::string(synthName(options.render.synth));
  BankFinder finder;
  TerminalKeys keys;
  PositionLine line(streams.err, !options.quiet);
  bool failed = false;
  Ending ending = Ending::Played;
  for (PlayItem& item : found.items) {
    // Next is not tested here: it ends only the current score, and the loop goes on to the
    // following one.
    if (ending == Ending::Quit || ending == Ending::Interrupted) break;
    // Reports the problem and lets the loop go on to the next item; the run's status remembers it.
    const auto fail = [&](const std::string& message) {
      line.clear();
      std::fprintf(streams.err, "%s: error: %s\n", item.name.c_str(), message.c_str());
      failed = true;
    };
    if (!item.subject) {
      if (!item.error.empty()) fail(item.error);
      continue;
    }
    if (item.subject->kind != FileKind::Score && item.subject->kind != FileKind::Midi) {
      fail("not a MUS score");
      continue;
    }
    // A fresh copy for each score, so a bank found for one archive is not carried over to the
    // next.
    PlaySetup setup = shared;
    if (options.render.synth != play::SynthKind::SoundFont && !setup.bank) {
      BankFinder::Found bank = finder.forSubject(item.name);
      if (!bank.choice.bank) {
        fail(bank.choice.error);
        continue;
      }
      setup.bank = std::move(bank.choice.bank);
    }
    const LoadedBytes loaded = item.subject->load();
    if (!loaded.bytes) {
      fail(loaded.error);
      continue;
    }
    std::optional<ByteSource> bytes = loaded.bytes->keptWhole(kLargestScore);
    if (!bytes) {
      // errno must be read directly after keptWhole, before another call can change it.
      fail(errno == EFBIG ? "more than 64 MiB on a pipe: too large to play" : "cannot be read");
      continue;
    }
    // A MIDI file plays as the score the game made of it, as in a file render.
    if (item.subject->kind == FileKind::Midi) {
      std::optional<GameScore> game = midiAsTheGame(*bytes, options.render.ticksPerSecond);
      if (!game || !game->mus) {
        fail(game ? "a MIDI file that cannot be read: " + game->error : std::string("cannot be read"));
        continue;
      }
      // From here on `bytes` is the converted score, so the length and the playback below both
      // come from it and not from the MIDI file.
      bytes = ByteSource::ofMemory(game->mus);
    }
    // Captures `bytes` by reference and is called both for the length here and on the render
    // thread, so `bytes` must stay unchanged until the join.
    const play::ScoreOpener open = [&bytes] { return bytes->open(); };
    const std::optional<std::uint64_t> whole = play::musicMilliseconds(open, options.render);
    if (!whole) {
      fail("not a MUS score");
      continue;
    }
    std::unique_ptr<play::PlaybackSynth> playback = makeSynth(options, setup, error);
    if (!playback) {
      fail(error);
      continue;
    }

    // Comes before the thread starts, so that nothing of the new score is written before the
    // restart.
    speaker->restart();
    std::atomic<bool> done{false};
    play::Rendering rendering;
    std::thread render([&] {
      SpeakerFrames sink(*speaker);
      rendering = play::renderScore(open, options.render, *playback, sink);
      // Draining happens on this thread and before `done` is set, so keys and the position line
      // keep working until it returns.
      if (rendering.rendered) speaker->drain();
      done = true;
    });
    bool paused = false;
    ending = Ending::Played;
    while (!done) {
      // Frames to milliseconds, multiplied first to keep the fraction: 66150 frames at 44100 Hz
      // are 1500 ms.
      const std::uint64_t played = speaker->played() * 1000 / options.render.sampleRate;
      line.draw(positionText(item.subject->lumpName, played, *whole, synth, paused));
      const std::optional<char> key = keys.key(kRedraw);
      // The interrupt is asked about on every turn, even when no key came.
      if (TerminalKeys::interrupted() || key == kInterruptKey) {
        ending = Ending::Interrupted;
      } else if (key == 'q' || key == 'Q') {
        ending = Ending::Quit;
      } else if (key == 'n' || key == 'N') {
        ending = Ending::Next;
      } else if (key == ' ') {
        paused = !paused;
        speaker->pause(paused);
      }
      if (ending != Ending::Played) {
        // Must come before the join: the render thread may still be writing or draining, and the
        // join would wait for it.
        speaker->cancel();
        break;
      }
    }
    // `rendering` is a plain variable written by the other thread, so it may be read only after
    // this. The join is also needed before the thread object is destroyed.
    render.join();
    // A score left while paused would otherwise leave the speaker paused for the next one.
    if (paused) speaker->pause(false);
    line.clear();
    // A score ended by a key is not a failure, so an error is reported only when it was left to
    // play out.
    if (ending == Ending::Played && !rendering.rendered && !rendering.sinkFailed) fail(rendering.error);
  }
  line.clear();
  // An interrupt decides the status even when an earlier score failed.
  if (ending == Ending::Interrupted) return kLiveInterrupted;
  return failed ? kNotRendered : kRendered;
}

}  // namespace scorevue
