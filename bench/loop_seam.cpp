// How close a loop-tagged file's seam comes to the game's own looping, for
// the bench's busy scores: each rendered as --loop-tags renders it (two
// passes, the loop over the second) and three times round as the game
// plays it. A port jumping from the loop's end plays the file's loop
// opening (pass 2's opening, pass 1's tails under it) where the game
// plays pass 3's opening (pass 2's tails under it). Printed, a line each:
//   spectral_db  the mean difference of the two openings' spectra (dB, over
//                the first 2 s, 2048-frame Hann windows, bins above -90 dBFS)
//   first_db     the same for the file's first pass against pass 3, for
//                scale (the chip started from silence, no tails under it)
//   seam_step    the step between the loop's last frame and its first,
//                against the largest step between neighbours around the end
//                (1 or less: no click the music does not make itself)
//   loop_seam SECONDS SCORES
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "bench_music.h"
#include "opl/genmidi_bank.h"
#include "play/opl_playback.h"
#include "timeline/render_score.h"

namespace {

using namespace scorevue;

constexpr std::size_t kWindow = 2048;
constexpr std::uint32_t kRate = 44100;
constexpr double kFloorDb = -90;

class KeptFrames final : public play::FrameSink {
 public:
  bool write(std::span<const float> stereo) override {
    frames.insert(frames.end(), stereo.begin(), stereo.end());
    return true;
  }
  std::vector<float> frames;  // interleaved
};

std::vector<float> render(const std::shared_ptr<const std::vector<std::uint8_t>>& score, const opl::GenmidiBank& bank,
                          const play::RenderOptions& options, std::optional<play::LoopFrames>& loop) {
  const play::ScoreOpener open = [&score] { return std::make_unique<ScoreFile>(score); };
  play::OplPlayback synth(bank, play::driverOptions(options));
  KeptFrames kept;
  const play::Rendering rendering = play::renderScore(open, options, synth, kept);
  loop = rendering.loop;
  return std::move(kept.frames);
}

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// The left and right channels' mixed magnitude spectrum of a window, in dB.
std::vector<double> spectrum(const std::vector<float>& frames, std::size_t first) {
  std::vector<std::complex<double>> a(kWindow);
  for (std::size_t i = 0; i < kWindow; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / kWindow);
    const std::size_t at = 2 * (first + i);
    a[i] = hann * 0.5 * (frames[at] + frames[at + 1]);
  }
  fft(a);
  std::vector<double> db(kWindow / 2);
  for (std::size_t k = 0; k < db.size(); ++k) db[k] = 20 * std::log10(std::abs(a[k]) / (kWindow / 4) + 1e-12);
  return db;
}

double spectralDistance(const std::vector<float>& a, std::size_t aFirst, const std::vector<float>& b,
                        std::size_t bFirst, std::size_t frames) {
  double sum = 0;
  std::size_t bins = 0;
  for (std::size_t at = 0; at + kWindow <= frames; at += kWindow) {
    const std::vector<double> x = spectrum(a, aFirst + at), y = spectrum(b, bFirst + at);
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (x[k] < kFloorDb && y[k] < kFloorDb) continue;
      sum += std::abs(std::max(x[k], kFloorDb) - std::max(y[k], kFloorDb));
      ++bins;
    }
  }
  return bins == 0 ? 0 : sum / static_cast<double>(bins);
}

double seamStep(const std::vector<float>& frames, const play::LoopFrames& loop) {
  double jump = 0, around = 1e-9;
  for (std::size_t side = 0; side < 2; ++side) {
    jump = std::max(jump,
                    std::abs(static_cast<double>(frames[2 * loop.start + side]) - frames[2 * (loop.end - 1) + side]));
    for (std::size_t i = loop.end - 64; i + 1 < loop.end; ++i)
      around = std::max(around, std::abs(static_cast<double>(frames[2 * (i + 1) + side]) - frames[2 * i + side]));
    for (std::size_t i = loop.start; i < loop.start + 64; ++i)
      around = std::max(around, std::abs(static_cast<double>(frames[2 * (i + 1) + side]) - frames[2 * i + side]));
  }
  return jump / around;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: loop_seam SECONDS SCORES\n");
    return 2;
  }
  const std::uint64_t seconds = std::strtoull(argv[1], nullptr, 10);
  const int scores = std::atoi(argv[2]);
  const std::vector<std::uint8_t> bankBytes = bench::makeBenchBank();
  const opl::BankReading reading = opl::readGenmidiBank(bankBytes);
  if (!reading.bank) return 1;
  for (int seed = 1; seed <= scores; ++seed) {
    const auto score = std::make_shared<const std::vector<std::uint8_t>>(
        bench::makeBusyScore(seconds, static_cast<std::uint64_t>(seed)));
    play::RenderOptions tagged;
    tagged.sampleRate = kRate;
    tagged.loopTags = true;
    play::RenderOptions thrice = tagged;
    thrice.loopTags = false;
    thrice.loops = 3;
    std::optional<play::LoopFrames> loop, none;
    const std::vector<float> file = render(score, *reading.bank, tagged, loop);
    const std::vector<float> game = render(score, *reading.bank, thrice, none);
    if (!loop) return 1;
    const std::size_t pass = loop->end - loop->start;
    const std::size_t compared = std::min<std::size_t>(2 * kRate, pass);
    // The third pass starts where the loop's end is, at 44100 Hz a whole frame.
    std::printf("score %d spectral_db %.2f first_db %.2f seam_step %.2f\n", seed,
                spectralDistance(file, loop->start, game, loop->end, compared),
                spectralDistance(file, 0, game, loop->end, compared), seamStep(file, *loop));
  }
  return 0;
}
