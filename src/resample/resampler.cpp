// Streaming stereo resampling through libsamplerate's full API.
#include "resample/resampler.h"

#include <samplerate.h>

#include <algorithm>

namespace scorevue::resample {
namespace {

constexpr int kChannels = 2;
// Chosen by measurement (bench/opl_chip): the windowed-sinc converter at
// about a seventh of the chip emulator's time; the medium one costs 0.3 of it.
constexpr int kConverter = SRC_SINC_FASTEST;
// Output frames made room for beyond the ratio's share, per call.
constexpr long kSlack = 64;

}  // namespace

Resampler::Resampler(double inRate, double outRate) : ratio_(outRate / inRate) {
  if (!(inRate > 0) || !(outRate > 0) || !src_is_valid_ratio(ratio_)) {
    error_ = "cannot resample from " + std::to_string(inRate) + " Hz to " + std::to_string(outRate) + " Hz";
    return;
  }
  if (inRate == outRate) return;
  int status = 0;
  state_ = src_new(kConverter, kChannels, &status);
  if (state_ == nullptr) error_ = src_strerror(status);
}

Resampler::~Resampler() {
  if (state_ != nullptr) src_delete(state_);
}

void Resampler::process(std::span<const float> in, std::vector<float>& out) {
  if (!ok()) return;
  if (state_ == nullptr) {
    out.insert(out.end(), in.begin(), in.end());
    return;
  }
  run(in, false, out);
}

void Resampler::finish(std::vector<float>& out) {
  if (ok() && state_ != nullptr) run({}, true, out);
}

void Resampler::run(std::span<const float> in, bool last, std::vector<float>& out) {
  long frames = static_cast<long>(in.size() / kChannels);
  // libsamplerate drains nothing at the end when it is given no input
  // pointer, even with no frames: it takes that for "no data yet".
  static constexpr float kNone[kChannels] = {};
  const float* next = in.empty() ? kNone : in.data();
  for (;;) {
    const long room = static_cast<long>(static_cast<double>(frames) * ratio_) + kSlack;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(room * kChannels));
    SRC_DATA data{};
    data.data_in = next;
    data.input_frames = frames;
    data.data_out = out.data() + at;
    data.output_frames = room;
    data.src_ratio = ratio_;
    data.end_of_input = last ? 1 : 0;
    const int status = src_process(state_, &data);
    out.resize(at + static_cast<std::size_t>(data.output_frames_gen * kChannels));
    if (status != 0) {
      error_ = src_strerror(status);
      return;
    }
    next += data.input_frames_used * kChannels;
    frames -= data.input_frames_used;
    // Done when the input is used up and the output did not fill its room.
    if (frames == 0 && data.output_frames_gen < room) return;
    if (data.input_frames_used == 0 && data.output_frames_gen == 0) return;
  }
}

}  // namespace scorevue::resample
