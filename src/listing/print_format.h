// printf-style printing of the tool's texts, with the format read at compile
// time. The conversions follow the rules of the system the texts come from:
//   %d, %u, %X  take a 16-bit value (so %d of 32768 prints -32768),
//   %ld, %lX    take a 32-bit value,
//   %s          takes text;
// with the flags '-' (pad on the right), '+' (always a sign), '0' (pad with
// zeros) and a width. The argument count is checked against the format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "listing/output_buffer.h"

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
  std::size_t literalBegin = 0;   // the plain text before the conversion
  std::size_t literalLength = 0;
  char kind = 0;                  // 'd', 'u', 'X', 's'; 0 for the text after the last one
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
      if (F.text[at] == '-') part.leftAlign = true;
      else if (F.text[at] == '+') part.forceSign = true;
      else if (F.text[at] == '0') part.zeroPad = true;
      else break;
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
  std::memset(at, fill, count);
  return at + count;
}

// The conversion is named by its format and index, not passed as a value
// template argument: g++ 12 merges instantiations for some such values.
template <FormatText F, std::size_t I>
char* writeNumber(char* at, long long value) {
  constexpr Conversion C = kParts<F>[I];
  char digits[kNumberRoom];
  char* first = digits + kNumberRoom;
  char sign = 0;
  std::uint32_t magnitude;
  if constexpr (C.kind == 'd') {
    const std::int32_t v = C.isLong ? printed32(value) : printed16(value);
    magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    if (v < 0) sign = '-';
    else if (C.forceSign) sign = '+';
  } else {
    magnitude = C.isLong ? static_cast<std::uint32_t>(value) : static_cast<std::uint16_t>(value);
  }
  if constexpr (C.kind == 'X') {
    do {
      *--first = "0123456789ABCDEF"[magnitude & 0xF];
      magnitude >>= 4;
    } while (magnitude != 0);
  } else {
    do {
      *--first = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
  }
  const std::size_t length = static_cast<std::size_t>(digits + kNumberRoom - first) + (sign ? 1 : 0);
  const std::size_t padding = C.width > length ? C.width - length : 0;
  if (!C.leftAlign && !C.zeroPad) at = writePadding(at, padding, ' ');
  if (sign) *at++ = sign;
  if (!C.leftAlign && C.zeroPad) at = writePadding(at, padding, '0');
  for (; first != digits + kNumberRoom; ++first) *at++ = *first;
  if (C.leftAlign) at = writePadding(at, padding, ' ');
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

template <typename A>
constexpr std::size_t room(const A& argument, std::size_t width) {
  if constexpr (std::is_integral_v<A>) return kNumberRoom + width;
  else return std::string_view(argument).size() + width;
}

template <FormatText F, std::size_t I, typename A>
char* writePart(char* at, const A& argument) {
  constexpr Conversion C = kParts<F>[I];
  for (std::size_t i = 0; i < C.literalLength; ++i) at[i] = F.text[C.literalBegin + i];
  at += C.literalLength;
  if constexpr (C.kind == 's') {
    static_assert(!std::is_integral_v<A>, "%s takes text");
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
char* formatInto(char* at, const Args&... arguments) {
  using namespace format_detail;
  constexpr auto& parts = kParts<F>;
  static_assert(parts.size() == sizeof...(Args) + 1, "argument count does not match the format");
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((at = writePart<F, I>(at, arguments)), ...);
  }(std::index_sequence_for<Args...>{});
  constexpr Conversion tail = parts[sizeof...(Args)];
  for (std::size_t i = 0; i < tail.literalLength; ++i) at[i] = F.text[tail.literalBegin + i];
  return at + tail.literalLength;
}

template <FormatText F, typename... Args>
std::size_t formattedRoom(const Args&... arguments) {
  using namespace format_detail;
  constexpr auto& parts = kParts<F>;
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return F.size() + (std::size_t{0} + ... + room(arguments, parts[I].width));
  }(std::index_sequence_for<Args...>{});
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
