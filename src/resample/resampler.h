// A streaming stereo resampler: float frames in at one rate, out at
// another, the pitch kept to libsamplerate's precision. The converter
// (SRC_SINC_FASTEST) puts a click at input frame k at output frame
// k * out / in: it has no fixed delay to make up for. Equal rates pass the
// frames through untouched. Built without libsamplerate, only equal rates
// can be made.
#pragma once

#include <span>
#include <string>
#include <vector>

struct SRC_STATE_tag;

namespace scorevue::resample {

class Resampler {
 public:
  Resampler(double inRate, double outRate);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Whether it could be made; error() says why not.
  bool ok() const { return error_.empty(); }
  std::string error() const { return error_; }

  // Takes interleaved stereo frames and appends every output frame they
  // yield so far (the converter keeps a few back until it sees more).
  void process(std::span<const float> in, std::vector<float>& out);
  // The end of the input: appends the frames still held back.
  void finish(std::vector<float>& out);

 private:
  void run(std::span<const float> in, bool last, std::vector<float>& out);

  double ratio_;
  SRC_STATE_tag* state_ = nullptr;  // none when the rates are equal
  std::string error_;
};

}  // namespace scorevue::resample
