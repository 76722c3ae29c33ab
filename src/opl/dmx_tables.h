// The driver's two tables: the volume curve V, which maps a MIDI-style
// volume 0-127 to a loudness 0-127, and the frequency table T of F-numbers
// in steps of 1/32 semitone. T is made at compile time from its curve,
// T[i] = floor(580 * 2^((i - 352) / 384)), and ends with the one value past
// the curve that the driver reads: T[667] = 0x36C.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace scorevue::opl {

inline constexpr std::array<std::uint8_t, 128> kVolumeCurve = {
    0,   1,   3,   5,   6,   8,   10,  11,  13,  14,  16,  17,  19,  20,  22,  23,   //
    25,  26,  27,  29,  30,  32,  33,  34,  36,  37,  39,  41,  43,  45,  47,  49,   //
    50,  52,  54,  55,  57,  59,  60,  61,  63,  64,  66,  67,  68,  69,  71,  72,   //
    73,  74,  75,  76,  77,  79,  80,  81,  82,  83,  84,  84,  85,  86,  87,  88,   //
    89,  90,  91,  92,  92,  93,  94,  95,  96,  96,  97,  98,  99,  99,  100, 101,  //
    101, 102, 103, 103, 104, 105, 105, 106, 107, 107, 108, 109, 109, 110, 110, 111,  //
    112, 112, 113, 113, 114, 114, 115, 115, 116, 117, 117, 118, 118, 119, 119, 120,  //
    120, 121, 121, 122, 122, 123, 123, 123, 124, 124, 125, 125, 126, 126, 127, 127,  //
};

// The frequency table's shape: 580 (A at block 4 is 440 Hz) at index 352,
// 384 steps an octave, 667 values of the curve and the one past it.
inline constexpr int kFrequencyTableSize = 668;
inline constexpr int kFrequencyCentreIndex = 352;
inline constexpr int kFrequencyCentreValue = 580;
inline constexpr int kStepsPerOctave = 384;
inline constexpr std::uint16_t kFrequencyOverrunValue = 0x36C;

namespace detail {

// 2^(r / 384) for r in 0..383, as e^(r ln 2 / 384) summed as a series in
// long double: the terms fall fast, as the exponent is below ln 2.
constexpr long double powerOfTwoFraction(int r) {
  constexpr long double kLn2 = 0.693147180559945309417232121458176568L;
  const long double x = kLn2 * static_cast<long double>(r) / static_cast<long double>(kStepsPerOctave);
  long double sum = 1.0L;
  long double term = 1.0L;
  for (int n = 1; n < 40; ++n) {
    term = term * x / static_cast<long double>(n);
    sum += term;
  }
  return sum;
}

constexpr std::uint16_t frequencyCurve(int index) {
  const int steps = index - kFrequencyCentreIndex;
  int octaves = steps / kStepsPerOctave;
  int rest = steps % kStepsPerOctave;
  if (rest < 0) {
    rest += kStepsPerOctave;
    --octaves;
  }
  // Whole octaves are exact: the series is needed only between them.
  long double value = static_cast<long double>(kFrequencyCentreValue);
  if (rest != 0) value *= powerOfTwoFraction(rest);
  for (; octaves > 0; --octaves) value *= 2.0L;
  for (; octaves < 0; ++octaves) value /= 2.0L;
  return static_cast<std::uint16_t>(value);  // the value is positive: truncation is the floor
}

constexpr std::array<std::uint16_t, kFrequencyTableSize> makeFrequencyTable() {
  std::array<std::uint16_t, kFrequencyTableSize> table{};
  for (int i = 0; i < kFrequencyTableSize - 1; ++i) table[static_cast<std::size_t>(i)] = frequencyCurve(i);
  table[kFrequencyTableSize - 1] = kFrequencyOverrunValue;
  return table;
}

}  // namespace detail

inline constexpr std::array<std::uint16_t, kFrequencyTableSize> kFrequencyTable = detail::makeFrequencyTable();

static_assert(kFrequencyTable[352] == 580);
static_assert(kFrequencyTable[0] == 307);
static_assert(kFrequencyTable[284] == 513);
static_assert(kFrequencyTable[416] == 651);
static_assert(kFrequencyTable[666] == 1022);
static_assert(kFrequencyTable[667] == 0x36C);

}  // namespace scorevue::opl
