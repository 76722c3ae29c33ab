// Little-endian integers appended to bytes, or put in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scorevue::reglog {

// Writes integers low byte first whatever the machine's own order, the 32-bit forms built from two
// 16-bit halves.
inline void append16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // The low half goes first: 0x12345678 becomes 78 56 34 12.
  append16(out, value & 0xFFFF);
  append16(out, value >> 16);
}

// Overwrites bytes that must already exist: the vector is not grown.
inline void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

}  // namespace scorevue::reglog
