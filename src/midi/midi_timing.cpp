// The search for the division and tempo of a tick rate.
#include "midi/midi_timing.h"

#include <cmath>

#include "midi/midi_numbers.h"

namespace scorevue::midi {
namespace {

constexpr std::uint64_t kMicroseconds = 1000000;

std::uint64_t distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

MidiTiming chooseTiming(std::uint32_t ticksPerSecond) {
  const std::uint64_t rate = ticksPerSecond;
  MidiTiming best;
  bool found = false;
  double bestError = 0;
  // ticks a second = division x 1e6 / tempo, so tempo = division x 1e6 / rate.
  for (std::uint64_t division = 1; division <= kLargestDivision; ++division) {
    const std::uint64_t scaled = division * kMicroseconds;
    std::uint64_t tempo = (scaled + rate / 2) / rate;
    if (tempo < 1) tempo = 1;
    if (tempo > kLargestTempo) break;  // it only grows with the division
    const bool exact = tempo * rate == scaled;
    const double given = static_cast<double>(scaled) / static_cast<double>(tempo);
    const double error = std::fabs(given - static_cast<double>(rate));
    const bool better = !found || (exact && !best.exact) ||
                        (exact == best.exact && (exact ? false : error < bestError)) ||
                        (exact == best.exact && (exact || error == bestError) &&
                         distance(tempo, kPreferredTempo) < distance(best.tempo, kPreferredTempo));
    if (better) {
      best = {static_cast<std::uint32_t>(division), static_cast<std::uint32_t>(tempo), exact, given};
      bestError = error;
      found = true;
    }
  }
  return best;
}

}  // namespace scorevue::midi
