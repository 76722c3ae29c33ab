// The player's cost against the physical limit: a real-size score rendered
// in the process through the FM synthesizer at 44100 Hz, its frames dropped
// (and, apart, written as FLAC), against the emulated chip alone making as
// many native frames with no driver work; each emulator core alone, and
// the DC-blocking filter alone, on as many frames. They take turns, so that
// a busy spell of the machine slows all of them; the best of each is kept.
// Its other modes write the benchmark's music.
//   play_render SECONDS ROUNDS        timings, "name seconds" a line
//   play_render --score SECONDS SEED  a score, to standard output
//   play_render --wad COUNT SECONDS   an archive of COUNT scores and the bank, to standard output
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/sound_bytes.h"
#include "audio/sound_file.h"
#include "bench_music.h"
#include "bench_timing.h"
#include "chips/chip_cores.h"
#include "opl/genmidi_bank.h"
#include "play/dc_blocker.h"
#include "play/opl_playback.h"
#include "play/sound_file_frames.h"
#include "timeline/render_score.h"

namespace {

using namespace scorevue;
using bench::Clock;
using bench::DroppedFrames;
using bench::secondsSince;

// The synthesizer, its time in the driver (events) and in the chip
// (frames made and turned to floats) counted apart.
class TimedSynth final : public play::PlaybackSynth {
 public:
  explicit TimedSynth(play::PlaybackSynth& synth) : synth_(synth) {}
  double rate() const override { return synth_.rate(); }
  void event(const ScoreEvent& e) override {
    const auto start = Clock::now();
    synth_.event(e);
    driver += secondsSince(start);
  }
  void quietEvent(const ScoreEvent& e) override { synth_.quietEvent(e); }
  void loop() override { synth_.loop(); }
  void stop() override { synth_.stop(); }
  bool silent() const override { return synth_.silent(); }
  void render(float* stereo, std::size_t frames) override {
    const auto start = Clock::now();
    synth_.render(stereo, frames);
    chip += secondsSince(start);
  }

  double driver = 0;
  double chip = 0;

 private:
  play::PlaybackSynth& synth_;
};

struct RenderTime {
  double seconds = 0;
  double driver = 0;  // of which in the driver
  double chip = 0;    // of which in the chip
  std::uint64_t frames = 0;
};

// The score rendered as scoreplay renders it by default: OPL2, 44100 Hz.
// With `writer`, the frames go to it; else they are dropped.
std::optional<RenderTime> renderOnce(const std::shared_ptr<const std::vector<std::uint8_t>>& score,
                                     const opl::GenmidiBank& bank, audio::SoundFileWriter* writer) {
  const play::ScoreOpener open = [&score] { return std::make_unique<ScoreFile>(score); };
  DroppedFrames dropped;
  std::optional<play::SoundFileFrames> flac;
  if (writer != nullptr) flac.emplace(*writer);
  play::FrameSink& sink = writer != nullptr ? static_cast<play::FrameSink&>(*flac) : dropped;
  const auto start = Clock::now();
  play::OplPlayback synth(bank, play::driverOptions(play::RenderOptions{}));
  TimedSynth timed(synth);
  const play::Rendering rendering = play::renderScore(open, play::RenderOptions{}, timed, sink);
  if (writer != nullptr && !writer->close()) return std::nullopt;
  RenderTime time{secondsSince(start), timed.driver, timed.chip, rendering.frames};
  if (!rendering.rendered) {
    std::fprintf(stderr, "play_render: %s\n", rendering.error.c_str());
    return std::nullopt;
  }
  return time;
}

constexpr std::size_t kPiece = 1024;

// A chip of the core alone making `frames` native frames in the
// renderer's pieces. What it plays does not change Nuked's cost (it works
// every operator of every channel on every frame); the other cores skip
// what is silent, so they play a chord of nine held notes.
double chipAlone(std::uint64_t frames, chips::ChipCore core) {
  std::vector<std::int16_t> samples(2 * kPiece);
  const auto start = Clock::now();
  const std::unique_ptr<opl::OplChip> chip = chips::makeChip(core);
  chip->write(0x01, 0x20);
  for (std::uint16_t channel = 0; channel < 9; ++channel) {
    const auto op = static_cast<std::uint16_t>(channel % 3 + 8 * (channel / 3));
    for (const auto& [reg, value] : {std::pair<std::uint16_t, std::uint8_t>{0x20, 0x01},
                                     {0x23, 0x01},
                                     {0x40, 0x10},
                                     {0x43, 0x00},
                                     {0x60, 0xF0},
                                     {0x63, 0xF0},
                                     {0x80, 0x0F},
                                     {0x83, 0x0F}})
      chip->write(static_cast<std::uint16_t>(reg + op), value);
    chip->write(static_cast<std::uint16_t>(0xC0 + channel), 0x3E);
    chip->write(static_cast<std::uint16_t>(0xA0 + channel), 0x44);
    chip->write(static_cast<std::uint16_t>(0xB0 + channel),
                static_cast<std::uint8_t>(0x20 | (2 + channel % 4) << 2 | 2));
  }
  for (std::uint64_t at = 0; at < frames; at += kPiece)
    chip->generate(samples.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, frames - at)));
  const double seconds = secondsSince(start);
  // The samples are used, so that no compiler drops the work.
  if (samples[0] == 12345 && samples[1] == 12345) std::fputs("", stderr);
  return seconds;
}

// The DC-blocking filter alone over `frames` native frames of a tone.
double dcFilterAlone(std::uint64_t frames) {
  std::vector<float> stereo(2 * kPiece);
  for (std::size_t i = 0; i < stereo.size(); ++i) stereo[i] = static_cast<float>((i / 2) % 113) / 113.0f;
  const auto start = Clock::now();
  play::DcBlocker filter(opl::kNativeRate);
  for (std::uint64_t at = 0; at < frames; at += kPiece)
    filter.filter(stereo.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, frames - at)));
  const double seconds = secondsSince(start);
  if (stereo[0] == 12345 && stereo[1] == 12345) std::fputs("", stderr);
  return seconds;
}

void keepBest(double& best, double seconds) {
  if (best == 0 || seconds < best) best = seconds;
}

int timings(std::uint64_t seconds, unsigned rounds) {
  const auto score = std::make_shared<const std::vector<std::uint8_t>>(bench::makeBusyScore(seconds, 1));
  const std::vector<std::uint8_t> bankBytes = bench::makeBenchBank();
  const opl::BankReading reading = opl::readGenmidiBank(bankBytes);
  if (!reading.bank) {
    std::fprintf(stderr, "play_render: %s\n", reading.error.c_str());
    return 1;
  }
  RenderTime bestRender;
  double bestChip = 0, bestFlac = 0, bestFilter = 0;
  std::vector<double> bestCores(chips::chipCores().size());
  std::uint64_t frames = 0, flacBytes = 0;
  for (unsigned round = 0; round < rounds; ++round) {
    const std::optional<RenderTime> render = renderOnce(score, *reading.bank, nullptr);
    if (!render) return 1;
    if (bestRender.seconds == 0 || render->seconds < bestRender.seconds) bestRender = *render;
    frames = render->frames;
    // As many native frames as the rendered length holds.
    const auto native = static_cast<std::uint64_t>(static_cast<double>(frames) * opl::kNativeRate / 44100.0 + 0.5);
    keepBest(bestChip, chipAlone(native, chips::ChipCore::Nuked));
    for (std::size_t core = 0; core < bestCores.size(); ++core)
      keepBest(bestCores[core], chipAlone(native, chips::chipCores()[core].core));
    keepBest(bestFilter, dcFilterAlone(native));
    audio::TemporaryBytes bytes;
    if (!bytes.ok()) {
      std::fprintf(stderr, "play_render: %s\n", bytes.error().c_str());
      return 1;
    }
    const auto start = Clock::now();
    audio::SoundFileWriter writer(bytes, audio::SoundFormat::Flac, 44100);
    if (!renderOnce(score, *reading.bank, &writer)) {
      std::fprintf(stderr, "play_render: FLAC: %s\n", writer.error().c_str());
      return 1;
    }
    keepBest(bestFlac, secondsSince(start));
    flacBytes = bytes.size();
  }
  std::printf("music_seconds %.3f\n", static_cast<double>(frames) / 44100.0);
  std::printf("render %.4f\n", bestRender.seconds);
  std::printf("render_driver %.4f\n", bestRender.driver);
  std::printf("render_chip %.4f\n", bestRender.chip);
  std::printf("chip_alone %.4f\n", bestChip);
  for (std::size_t core = 0; core < bestCores.size(); ++core)
    std::printf("core_%.*s %.4f\n", static_cast<int>(chips::chipCores()[core].name.size()),
                chips::chipCores()[core].name.data(), bestCores[core]);
  std::printf("dc_filter %.4f\n", bestFilter);
  std::printf("flac %.4f\n", bestFlac);
  std::printf("flac_bytes %llu\n", static_cast<unsigned long long>(flacBytes));
  return 0;
}

bool put(const std::vector<std::uint8_t>& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

int usage() {
  std::fputs(
      "usage: play_render SECONDS ROUNDS\n"
      "       play_render --score SECONDS SEED\n"
      "       play_render --wad COUNT SECONDS\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return usage();
  const auto number = [&](int at) { return std::strtoull(argv[at], nullptr, 10); };
  if (argc == 4 && std::strcmp(argv[1], "--score") == 0) return put(bench::makeBusyScore(number(2), number(3))) ? 0 : 1;
  if (argc == 4 && std::strcmp(argv[1], "--wad") == 0) {
    if (number(2) < 1 || number(2) > 99) return usage();
    return put(bench::makeMusicWad(static_cast<unsigned>(number(2)), number(3))) ? 0 : 1;
  }
  if (argc != 3 || number(1) == 0 || number(2) == 0) return usage();
  return timings(number(1), static_cast<unsigned>(number(2)));
}
