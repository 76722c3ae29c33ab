// Resampling in a build without libsamplerate: equal rates pass through,
// and any other pair is refused with the reason.
#include "resample/resampler.h"

namespace scorevue::resample {

Resampler::Resampler(double inRate, double outRate) : ratio_(outRate / inRate) {
  if (inRate != outRate)
    error_ = "cannot resample from " + std::to_string(inRate) + " Hz to " + std::to_string(outRate) +
             " Hz: this build has no resampler (it was built without libsamplerate)";
}

Resampler::~Resampler() = default;

void Resampler::process(std::span<const float> in, std::vector<float>& out) {
  if (ok() && state_ == nullptr) out.insert(out.end(), in.begin(), in.end());
}

void Resampler::finish(std::vector<float>& /*out*/) {}

}  // namespace scorevue::resample
