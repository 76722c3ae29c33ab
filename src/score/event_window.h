// Decoding from eight bytes at once, without a branch on the data, whose
// bytes are too random to predict: an event and a short delay from one
// word, and a delay of up to eight bytes from another.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "score/event_coding.h"
#include "score/wrapping.h"

namespace scorevue::window {

inline constexpr std::size_t kWindow = 8;

// Eight bytes from `at`, the first one lowest.
inline std::uint64_t loadWord(const std::uint8_t* at) {
  std::uint64_t word = 0;
  for (unsigned i = 0; i < 8; ++i) word |= std::uint64_t{at[i]} << (8 * i);
  return word;
}

// The value of the delay of `length` bytes (0 to 8) at the start of `word`.
inline DelayValue delayValue(std::uint64_t word, unsigned length) {
  // The seven-bit groups of all eight bytes, first byte most significant,
  // packed into 56 bits; the groups past the delay are shifted out.
  std::uint64_t groups = __builtin_bswap64(word & 0x7F7F7F7F7F7F7F7Fu);
  groups = ((groups & 0x7F007F007F007F00u) >> 1) | (groups & 0x007F007F007F007Fu);
  groups = ((groups & 0x3FFF00003FFF0000u) >> 2) | (groups & 0x00003FFF00003FFFu);
  groups = ((groups & 0x0FFFFFFF00000000u) >> 4) | (groups & 0x000000000FFFFFFFu);
  return asSigned32(static_cast<std::uint32_t>(groups >> (7 * (8 - length))));
}

// The value of a delay of `length` bytes (0 to 4) at the start of `word`:
// delayValue's steps in 32 bits, which the event loop runs measurably
// faster than the 64-bit way.
inline DelayValue shortDelayValue(std::uint32_t word, unsigned length) {
  std::uint32_t groups = __builtin_bswap32(word & 0x7F7F7F7Fu);
  groups = ((groups & 0x7F007F00u) >> 1) | (groups & 0x007F007Fu);
  groups = ((groups & 0x3FFF0000u) >> 2) | (groups & 0x00003FFFu);
  return asSigned32(static_cast<std::uint32_t>(std::uint64_t{groups} >> (7 * (4 - length))));
}

// A delay's length and value. The length is one past the first byte with
// bit 7 clear; none when the delay is longer than the eight bytes.
struct DelayInWord {
  unsigned length;
  DelayValue value;
};
inline std::optional<DelayInWord> decodeDelay(std::uint64_t word) {
  const std::uint64_t stops = ~word & 0x8080808080808080u;
  if (stops == 0) return std::nullopt;
  const unsigned length = static_cast<unsigned>(std::countr_zero(stops)) / 8 + 1;
  return DelayInWord{length, delayValue(word, length)};
}

// By event byte: the event's length without a volume byte, and whether a
// volume byte follows when the first data byte has bit 7 set (play note).
inline constexpr unsigned kLengthBits = 3;
inline constexpr unsigned kVolumeShift = 2;
inline constexpr auto kEventShapes = [] {
  std::array<std::uint8_t, 256> shapes{};
  for (int byte = 0; byte < 256; ++byte) {
    const EventType type = splitEventByte(byte).type;
    const unsigned length = 1 + dataBytesOfType(type);
    shapes[static_cast<std::size_t>(byte)] =
        static_cast<std::uint8_t>(length | unsigned{type == EventType::PlayNote} << kVolumeShift);
  }
  return shapes;
}();

// An event and its delay, from the eight bytes where the event starts.
struct WindowEvent {
  int byte;
  int first;          // 0 where the event has no data byte
  int second;         // 0 where it has no second one
  unsigned length;    // of the event, 1 to 3 bytes
  DelayInWord delay;  // length and value 0 without a delay
};

// The event at `at` whose length and delay length (at most four bytes) are
// known already: its bytes and its delay's value, from one word.
inline WindowEvent eventOfLengths(const std::uint8_t* at, unsigned length, unsigned delayLength) {
  const std::uint64_t low = loadWord(at);
  const auto first = static_cast<unsigned>(low >> 8) & 0xFFu;
  const auto second = static_cast<unsigned>(low >> 16) & 0xFFu;
  return {static_cast<int>(low & 0xFF),
          static_cast<int>(first & (0u - unsigned{length > 1})),
          static_cast<int>(second & (0u - unsigned{length > 2})),
          length,
          {delayLength, shortDelayValue(static_cast<std::uint32_t>(low >> (8 * length)), delayLength)}};
}

}  // namespace scorevue::window
