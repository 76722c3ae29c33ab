// Resampling, the fade and the silence watch of the rendered frames.
#include "play/output_stage.h"

#include <algorithm>
#include <cmath>

#include "audio/resampler.h"

namespace scorevue::play {
namespace {

// -90 dBFS: a stretch whose swing stays below it is silence (a swing of
// one step of 16 bits is below).
constexpr float kSilence = 3.1622776e-5f;

}  // namespace

OutputStage::OutputStage(double synthRate, std::uint32_t outputRate, FrameSink& sink) : sink_(sink) {
  if (synthRate == static_cast<double>(outputRate)) return;
  resampler_ = std::make_unique<audio::Resampler>(synthRate, static_cast<double>(outputRate));
  if (!resampler_->ok()) error_ = resampler_->error();
}

OutputStage::~OutputStage() = default;

void OutputStage::fadeOut(std::uint64_t start, std::uint64_t end) {
  fadeStart_ = std::min(start, end);
  fadeEnd_ = end;
}

bool OutputStage::push(std::span<const float> frames) {
  if (resampler_) {
    resampled_.clear();
    resampler_->process(frames, resampled_);
    return deliver(resampled_);
  }
  copy_.assign(frames.begin(), frames.end());
  return deliver(copy_);
}

void OutputStage::finish() {
  if (!resampler_) return;
  resampled_.clear();
  resampler_->finish(resampled_);
  deliver(resampled_);
}

bool OutputStage::deliver(std::span<float> frames) {
  if (skip_ > 0) {
    const auto dropped = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, frames.size() / 2));
    skip_ -= dropped;
    frames = frames.subspan(2 * dropped);
  }
  std::size_t count = frames.size() / 2;
  if (fadeEnd_) {
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, *fadeEnd_ - std::min(*fadeEnd_, written_)));
    const double length = static_cast<double>(*fadeEnd_ - *fadeStart_);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t at = written_ + i;
      if (at < *fadeStart_) continue;
      const auto gain = static_cast<float>(static_cast<double>(*fadeEnd_ - at) / length);
      frames[2 * i] *= gain;
      frames[2 * i + 1] *= gain;
    }
  }
  // Silence is no sound about a steady level: the chip's silence is a
  // small offset, not zero.
  bool silent = true;
  for (std::size_t side = 0; side < 2 && silent; ++side) {
    float low = 0, high = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const float sample = frames[2 * i + side];
      low = i == 0 ? sample : std::min(low, sample);
      high = i == 0 ? sample : std::max(high, sample);
    }
    silent = (high - low) / 2 < kSilence;
  }
  if (count == 0 || failed_) return silent;
  if (!sink_.write(frames.first(2 * count))) failed_ = true;
  written_ += count;
  return silent;
}

}  // namespace scorevue::play
