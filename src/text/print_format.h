// printf-style printing of the tool's texts, with the format read at compile
// time. The conversions follow the rules of the system the texts come from:
//   %d, %u, %X  take a 16-bit value (so %d of 32768 prints -32768),
//   %ld, %lX    take a 32-bit value,
//   %s          takes text;
// with the flags '-' (pad on the right), '+' (always a sign), '0' (pad with
// zeros) and a width. The argument count is checked against the format.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "text/output_buffer.h"

namespace scorevue {

// The value that a conversion prints, by its size.
constexpr std::int16_t printed16(long long value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}
constexpr std::int32_t printed32(long long value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

template <std::size_t N>
struct FormatText {
  char text[N] = {};
  consteval FormatText(const char (&source)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = source[i];
  }
  static constexpr std::size_t size() { return N - 1; }
};

namespace format_detail {

struct Conversion {
  std::size_t literalBegin = 0;  // the plain text before the conversion
  std::size_t literalLength = 0;
  char kind = 0;  // 'd', 'u', 'X', 's'; 0 for the text after the last one
  bool isLong = false;
  bool leftAlign = false;
  bool forceSign = false;
  bool zeroPad = false;
  std::size_t width = 0;
};

template <std::size_t N>
consteval std::size_t countConversions(const FormatText<N>& f) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f.text[i] == '%') ++count;
  return count;
}

template <FormatText F>
consteval auto parse() {
  std::array<Conversion, countConversions(F) + 1> parts{};
  std::size_t at = 0;
  for (Conversion& part : parts) {
    part.literalBegin = at;
    while (at < F.size() && F.text[at] != '%') ++at;
    part.literalLength = at - part.literalBegin;
    if (at == F.size()) break;
    ++at;
    for (;; ++at) {
      if (F.text[at] == '-')
        part.leftAlign = true;
      else if (F.text[at] == '+')
        part.forceSign = true;
      else if (F.text[at] == '0')
        part.zeroPad = true;
      else
        break;
    }
    while (F.text[at] >= '0' && F.text[at] <= '9') part.width = part.width * 10 + std::size_t(F.text[at++] - '0');
    if (F.text[at] == 'l') {
      part.isLong = true;
      ++at;
    }
    part.kind = F.text[at++];
    if (part.kind != 'd' && part.kind != 'u' && part.kind != 'X' && part.kind != 's')
      throw "unsupported conversion in a format text";
  }
  return parts;
}

template <FormatText F>
inline constexpr auto kParts = parse<F>();

// Widest text that one conversion can make, beside its argument's own length.
constexpr std::size_t kNumberRoom = 12;

inline char* writePadding(char* at, std::size_t count, char fill) {
  for (std::size_t i = 0; i < count; ++i) at[i] = fill;  // mostly none or a few
  return at + count;
}

// Two digits at a time, from tables made at compile time.
inline constexpr auto kHexPairs = [] {
  std::array<char, 512> pairs{};
  for (std::size_t i = 0; i < 256; ++i) {
    pairs[2 * i] = "0123456789ABCDEF"[i >> 4];
    pairs[2 * i + 1] = "0123456789ABCDEF"[i & 15];
  }
  return pairs;
}();
inline constexpr auto kDecimalPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Numbers below 1000 without padding, the common case, come whole from a
// table: four bytes are copied (the room claimed for a number allows it)
// and the cursor moves by the digit count, with no branch on the value.
struct SmallDecimal {
  char digits[4];
  std::uint8_t length;
};
inline constexpr auto kSmallDecimals = [] {
  std::array<SmallDecimal, 1000> table{};
  for (std::size_t v = 0; v < 1000; ++v) {
    SmallDecimal& d = table[v];
    d.length = static_cast<std::uint8_t>(v < 10 ? 1 : v < 100 ? 2 : 3);
    for (std::size_t i = 0, rest = v; i < d.length; ++i, rest /= 10)
      d.digits[d.length - 1 - i] = static_cast<char>('0' + rest % 10);
  }
  return table;
}();

// Every number below 1000 as three digits with leading zeros, for %02d and %03d.
inline constexpr auto kThreeDigits = [] {
  std::array<std::array<char, 3>, 1000> table{};
  for (std::size_t v = 0; v < 1000; ++v)
    table[v] = {static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
                static_cast<char>('0' + v % 10)};
  return table;
}();

constexpr std::size_t hexDigitCount(std::uint32_t v) {
  return (static_cast<std::size_t>(std::bit_width(v | 1u)) + 3) / 4;
}

// Without a branch per digit: the bit width gives the count or one more
// than it (1233 / 4096 is just above log10 of 2), and one comparison decides.
inline constexpr std::uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                                 100000, 1000000, 10000000, 100000000, 1000000000};
constexpr std::size_t decimalDigitCount(std::uint32_t v) {
  const std::uint32_t w = v | 1u;  // 0 has one digit; no other count changes
  const auto guess = static_cast<std::size_t>(std::bit_width(w)) * 1233 >> 12;
  return guess + (w >= kPowersOfTen[guess] ? 1 : 0);
}

// Writes `count` digits of v, the last of them just before `end`.
template <bool Hex>
inline void writeDigits(char* end, std::size_t count, std::uint32_t v) {
  constexpr std::uint32_t kBase = Hex ? 256 : 100;
  const char* pairs = Hex ? kHexPairs.data() : kDecimalPairs.data();
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &pairs[2 * (v % kBase)], 2);
    v /= kBase;
  }
  if (count == 1) end[-1] = pairs[2 * (v % kBase) + 1];
}

// Any 32-bit number in decimal, with no branch on its value: all ten digits
// are made, two at a time, and copied from the first one that counts. Ten
// bytes are written; the room claimed for a number allows it.
inline char* writeWideDecimal(char* at, std::uint32_t v) {
  char digits[20] = {};
  const std::size_t count = decimalDigitCount(v);
  for (std::size_t i = 5; i-- > 0;) {
    std::memcpy(&digits[2 * i], &kDecimalPairs[2 * (v % 100)], 2);
    v /= 100;
  }
  std::memcpy(at, digits + 10 - count, 10);
  return at + count;
}

// The conversion is named by its format and index, not passed as a value
// template argument: g++ 12 merges instantiations for some such values.
template <FormatText F, std::size_t I>
[[gnu::always_inline]] inline char* writeNumber(char* at, long long value) {
  constexpr Conversion C = kParts<F>[I];
  char sign = 0;
  std::uint32_t magnitude;
  if constexpr (C.kind == 'd') {
    const std::int32_t v = C.isLong ? printed32(value) : printed16(value);
    magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    if (v < 0)
      sign = '-';
    else if (C.forceSign)
      sign = '+';
  } else {
    magnitude = C.isLong ? static_cast<std::uint32_t>(value) : static_cast<std::uint16_t>(value);
  }
  constexpr bool kHex = C.kind == 'X';
  if constexpr (kHex && C.zeroPad && !C.leftAlign && C.width % 2 == 0 && C.width > 0 && C.width <= 8) {
    // A value that fits the width has exactly that many digits written,
    // nothing past them, so that a kept line can be filled in place.
    constexpr std::uint32_t kLimit = C.width == 8 ? 0xFFFFFFFFu : (1u << (4 * C.width)) - 1;
    if (magnitude <= kLimit) {
      writeDigits<true>(at + C.width, C.width, magnitude);
      return at + C.width;
    }
    if constexpr (C.isLong && C.width == 6) {
      // Offsets past 16 MiB: seven or eight digits, each count written as
      // a fixed one. Offsets only grow, so the choice is foreseen.
      if (magnitude <= 0xFFFFFFFu) {
        writeDigits<true>(at + 7, 7, magnitude);
        return at + 7;
      }
      writeDigits<true>(at + 8, 8, magnitude);
      return at + 8;
    }
  }
  if constexpr (!kHex && C.zeroPad && !C.leftAlign && C.width >= 1 && C.width <= 3) {
    // Zero-padded to at most three digits, as in times.
    constexpr std::uint32_t kLimit = C.width == 1 ? 10 : C.width == 2 ? 100 : 1000;
    if (sign == 0 && magnitude < kLimit) {
      std::memcpy(at, kThreeDigits[magnitude].data() + 3 - C.width, C.width);
      return at + C.width;
    }
  }
  if constexpr (!kHex && C.width == 0) {
    if (sign) *at++ = sign;
    if (magnitude < kSmallDecimals.size()) {
      const SmallDecimal& d = kSmallDecimals[magnitude];
      std::memcpy(at, d.digits, sizeof d.digits);
      return at + d.length;
    }
    return writeWideDecimal(at, magnitude);
  }
  const std::size_t digits = kHex ? hexDigitCount(magnitude) : decimalDigitCount(magnitude);
  const std::size_t length = digits + (sign ? 1 : 0);
  const std::size_t padding = C.width > length ? C.width - length : 0;
  if constexpr (!C.leftAlign && !C.zeroPad) at = writePadding(at, padding, ' ');
  if (sign) *at++ = sign;
  if constexpr (!C.leftAlign && C.zeroPad) at = writePadding(at, padding, '0');
  at += digits;
  writeDigits<kHex>(at, digits, magnitude);
  if constexpr (C.leftAlign) at = writePadding(at, padding, ' ');
  return at;
}

template <FormatText F, std::size_t I>
char* writeText(char* at, std::string_view text) {
  constexpr Conversion C = kParts<F>[I];
  const std::size_t padding = C.width > text.size() ? C.width - text.size() : 0;
  if (!C.leftAlign) at = writePadding(at, padding, ' ');
  std::memcpy(at, text.data(), text.size());
  at += text.size();
  if (C.leftAlign) at = writePadding(at, padding, ' ');
  return at;
}

// Text kept in a buffer of a fixed size that may be read whole: it is copied
// at that size, with no call, and the cursor moves by its length.
template <typename T>
concept PaddedText = requires(const T& text) {
  { T::kPaddedSize } -> std::convertible_to<std::size_t>;
  { text.paddedData() } -> std::same_as<const char*>;
  { text.size() } -> std::convertible_to<std::size_t>;
};

template <typename A>
constexpr std::size_t room(const A& argument, std::size_t width) {
  if constexpr (std::is_integral_v<A>)
    return kNumberRoom + width;
  else if constexpr (PaddedText<A>)
    return A::kPaddedSize + width;
  else
    return std::string_view(argument).size() + width;
}

template <FormatText F, std::size_t I, typename A>
[[gnu::always_inline]] inline char* writePart(char* at, const A& argument) {
  constexpr Conversion C = kParts<F>[I];
  std::memcpy(at, F.text + C.literalBegin, C.literalLength);  // a known length: a few moves
  at += C.literalLength;
  if constexpr (C.kind == 's') {
    static_assert(!std::is_integral_v<A>, "%s takes text");
    if constexpr (PaddedText<A> && C.width == 0) {
      std::memcpy(at, argument.paddedData(), A::kPaddedSize);
      return at + argument.size();
    }
    return writeText<F, I>(at, std::string_view(argument));
  } else {
    static_assert(std::is_integral_v<A>, "a number conversion takes a number");
    return writeNumber<F, I>(at, static_cast<long long>(argument));
  }
}

}  // namespace format_detail

// Writes the formatted text at `at`, which must have room for it
// (formattedRoom tells how much), and returns its end.
template <FormatText F, typename... Args>
[[gnu::always_inline]] inline char* formatInto(char* at, const Args&... arguments) {
  using namespace format_detail;
  constexpr auto& parts = kParts<F>;
  static_assert(parts.size() == sizeof...(Args) + 1, "argument count does not match the format");
  [&]<std::size_t... I>(std::index_sequence<I...>) { ((at = writePart<F, I>(at, arguments)), ...); }
  (std::index_sequence_for<Args...>{});
  constexpr Conversion tail = parts[sizeof...(Args)];
  std::memcpy(at, F.text + tail.literalBegin, tail.literalLength);
  return at + tail.literalLength;
}

template <FormatText F, typename... Args>
std::size_t formattedRoom(const Args&... arguments) {
  using namespace format_detail;
  constexpr auto& parts = kParts<F>;
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return F.size() + (std::size_t{0} + ... + room(arguments, parts[I].width));
  }
  (std::index_sequence_for<Args...>{});
}

template <FormatText F, typename... Args>
void print(OutputBuffer& out, const Args&... arguments) {
  const std::size_t room = formattedRoom<F>(arguments...);
  if (char* at = out.claim(room)) {
    out.commit(formatInto<F>(at, arguments...));
  } else {
    std::string text(room, '\0');
    text.resize(static_cast<std::size_t>(formatInto<F>(text.data(), arguments...) - text.data()));
    out.append(text);
  }
}

}  // namespace scorevue
