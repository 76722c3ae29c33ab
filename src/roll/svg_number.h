// Numbers as a piano roll's SVG writes them: whole, to a tenth, and
// opacities to a hundredth.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "text/output_buffer.h"

namespace scorevue {

inline void appendWhole(OutputBuffer& out, std::uint64_t value) {
  char* at = out.claim(24);
  if (at == nullptr) return;
  out.commit(std::to_chars(at, at + 24, value).ptr);
}

// Tenths rounded half up, below 0 as 0; no ".0".
inline std::uint64_t tenthsOf(double value) { return static_cast<std::uint64_t>(std::max(0.0, value) * 10 + 0.5); }

inline void appendTenths(OutputBuffer& out, double value) {
  const std::uint64_t tenths = tenthsOf(value);
  appendWhole(out, tenths / 10);
  if (tenths % 10 != 0) {
    char* at = out.claim(2);
    if (at == nullptr) return;
    at[0] = '.';
    at[1] = static_cast<char>('0' + tenths % 10);
    out.commit(at + 2);
  }
}

// A length to a tenth, as appendTenths writes it.
inline std::string tenthsText(double value) {
  const std::uint64_t tenths = tenthsOf(value);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += {'.', static_cast<char>('0' + tenths % 10)};
  return text;
}

// An opacity, to a hundredth: "1", ".9", ".35".
inline std::string opacityText(double value) {
  const auto hundredths = static_cast<unsigned>(std::clamp(value, 0.0, 1.0) * 100 + 0.5);
  if (hundredths >= 100) return "1";
  std::string text = {'.', static_cast<char>('0' + hundredths / 10)};
  if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  return text;
}

}  // namespace scorevue
