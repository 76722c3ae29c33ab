// 32-bit arithmetic that wraps modulo 2^32, done unsigned so that it is
// well defined: tick counts, delay values and totals are signed 32-bit
// numbers whose sums and products wrap.
#pragma once

#include <cstdint>

namespace scorevue {

constexpr std::int32_t asSigned32(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

constexpr std::uint32_t wrappingMultiply32(std::int32_t a, std::uint32_t b) {
  return static_cast<std::uint32_t>(a) * b;
}

constexpr std::int32_t wrappingAdd32(std::int32_t a, std::int32_t b) {
  return asSigned32(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// One more group of seven bits of a delay value: value x 128 + (byte AND 0x7F).
constexpr std::int32_t appendDelayGroup(std::int32_t value, int byte) {
  return asSigned32((static_cast<std::uint32_t>(value) << 7) | (static_cast<std::uint32_t>(byte) & 0x7Fu));
}

}  // namespace scorevue
