// The streaming player's speed against the renderer scoreplay writes with:
// a real-size score through the OPL3 synthesizer at 44100 Hz, its frames
// dropped, rendered as scoreplay renders it (the output stage on a thread
// of its own, and on the caller's), and pulled through the streaming
// player (which runs the same steps ahead of its caller on threads of its
// own) in fills of 4096 frames and of 128 (an audio callback's). They
// take turns, so that a busy spell of the machine slows all of them; the
// best of each is kept.
//   stream_player SECONDS ROUNDS      "name value" a line: frames, then seconds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench_music.h"
#include "bench_timing.h"
#include "opl/genmidi_bank.h"
#include "play/opl_playback.h"
#include "play/stream_player.h"
#include "timeline/render_score.h"

namespace {

using namespace scorevue;
using bench::Clock;
using bench::DroppedFrames;
using bench::secondsSince;

play::RenderOptions opl3() {
  play::RenderOptions options;
  options.synth = play::SynthKind::Opl3;
  return options;
}

// Seconds, and the frames made (0 on an error).
struct Timing {
  double seconds = 0;
  std::uint64_t frames = 0;
};

Timing rendered(const std::vector<std::uint8_t>& score, const opl::GenmidiBank& bank, bool outputThread) {
  const auto kept = std::make_shared<const std::vector<std::uint8_t>>(score);
  const play::ScoreOpener open = [&kept] { return std::make_unique<ScoreFile>(kept); };
  play::RenderOptions options = opl3();
  options.outputThread = outputThread;
  DroppedFrames dropped;
  const auto start = Clock::now();
  play::OplPlayback synth(bank, play::driverOptions(options), play::chipOptions(options));
  const play::Rendering rendering = play::renderScore(open, options, synth, dropped);
  const double seconds = secondsSince(start);
  if (!rendering.rendered) std::fprintf(stderr, "stream_player: %s\n", rendering.error.c_str());
  return {seconds, rendering.rendered ? rendering.frames : 0};
}

Timing streamed(const std::vector<std::uint8_t>& score, const opl::GenmidiBank& bank, std::size_t piece) {
  const play::RenderOptions options = opl3();
  std::vector<float> buffer(2 * piece);
  const auto start = Clock::now();
  std::string error;
  const std::unique_ptr<play::StreamPlayer> player = play::StreamPlayer::ofScore(
      score, options,
      [&](std::string&) -> std::unique_ptr<play::PlaybackSynth> {
        return std::make_unique<play::OplPlayback>(bank, play::driverOptions(options), play::chipOptions(options));
      },
      error);
  if (!player) {
    std::fprintf(stderr, "stream_player: %s\n", error.c_str());
    return {};
  }
  std::uint64_t frames = 0;
  for (std::size_t made; (made = player->fill(buffer.data(), piece)) > 0;) frames += made;
  const double seconds = secondsSince(start);
  // The frames are used, so that no compiler drops the work.
  if (buffer[0] == 12345.0f) std::fputs("", stderr);
  return {seconds, frames};
}

void keepBest(Timing& best, const Timing& t) {
  if (best.seconds == 0 || t.seconds < best.seconds) best = t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strtoull(argv[1], nullptr, 10) == 0 || std::strtoull(argv[2], nullptr, 10) == 0) {
    std::fputs("usage: stream_player SECONDS ROUNDS\n", stderr);
    return 2;
  }
  const std::vector<std::uint8_t> score = bench::makeBusyScore(std::strtoull(argv[1], nullptr, 10), 1);
  const opl::BankReading reading = opl::readGenmidiBank(bench::makeBenchBank());
  if (!reading.bank) {
    std::fprintf(stderr, "stream_player: %s\n", reading.error.c_str());
    return 1;
  }
  Timing threaded, unthreaded, stream4096, stream128;
  const auto rounds = std::strtoul(argv[2], nullptr, 10);
  for (unsigned long round = 0; round < rounds; ++round) {
    keepBest(threaded, rendered(score, *reading.bank, true));
    keepBest(unthreaded, rendered(score, *reading.bank, false));
    keepBest(stream4096, streamed(score, *reading.bank, 4096));
    keepBest(stream128, streamed(score, *reading.bank, 128));
  }
  if (threaded.frames == 0 || stream4096.frames != threaded.frames || stream128.frames != threaded.frames ||
      unthreaded.frames != threaded.frames) {
    std::fputs("stream_player: the renderings' lengths differ\n", stderr);
    return 1;
  }
  std::printf("frames %llu\n", static_cast<unsigned long long>(threaded.frames));
  std::printf("render_thread %.4f\n", threaded.seconds);
  std::printf("render_caller %.4f\n", unthreaded.seconds);
  std::printf("stream_4096 %.4f\n", stream4096.seconds);
  std::printf("stream_128 %.4f\n", stream128.seconds);
  return 0;
}
