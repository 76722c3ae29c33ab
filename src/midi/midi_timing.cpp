// The search for the division and tempo of a tick rate.
#include "midi/midi_timing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "midi/midi_numbers.h"

namespace scorevue::midi {
namespace {

constexpr std::uint64_t kMicroseconds = 1000000;

std::uint64_t distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

// Where no pair gives the rate exactly: for each division the tempo that
// comes nearest, and of those the nearest pair.
MidiTiming nearestTiming(std::uint64_t rate) {
  MidiTiming best;
  best.exact = false;
  double bestError = 0;
  for (std::uint64_t division = 1; division <= kLargestDivision; ++division) {
    const std::uint64_t scaled = division * kMicroseconds;
    const std::uint64_t tempo = std::max<std::uint64_t>(1, (scaled + rate / 2) / rate);
    if (tempo > kLargestTempo) break;  // it only grows with the division
    const double given = static_cast<double>(scaled) / static_cast<double>(tempo);
    const double error = std::fabs(given - static_cast<double>(rate));
    if (best.division == 0 || error < bestError ||
        (error == bestError && distance(tempo, kPreferredTempo) < distance(best.tempo, kPreferredTempo))) {
      best = {static_cast<std::uint32_t>(division), static_cast<std::uint32_t>(tempo), false, given};
      bestError = error;
    }
  }
  return best;
}

}  // namespace

MidiTiming chooseTiming(std::uint32_t ticksPerSecond) {
  const std::uint64_t rate = ticksPerSecond;
  // ticks a second = division x 1e6 / tempo, so tempo = division x 1e6 / rate,
  // a whole number where the division is a multiple of rate / gcd(rate, 1e6).
  const std::uint64_t step = rate / std::gcd(rate, kMicroseconds);
  MidiTiming best;
  for (std::uint64_t division = step; division <= kLargestDivision; division += step) {
    const std::uint64_t tempo = division * kMicroseconds / rate;
    if (tempo > kLargestTempo) break;  // it only grows with the division
    if (best.division == 0 || distance(tempo, kPreferredTempo) < distance(best.tempo, kPreferredTempo))
      best = {static_cast<std::uint32_t>(division), static_cast<std::uint32_t>(tempo), true, static_cast<double>(rate)};
  }
  return best.division != 0 ? best : nearestTiming(rate);
}

}  // namespace scorevue::midi
