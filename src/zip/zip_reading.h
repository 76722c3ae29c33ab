// What both ZIP readers (libzip's and the project's own) share: their
// messages, word for word, and the stretch of a file or of memory they read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scorevue {

inline constexpr std::string_view kNoCentralDirectory = "damaged ZIP archive: no central directory found";
inline constexpr std::string_view kCannotRead = "cannot read the ZIP archive: ";

// A member's size limit as messages say it: whole MiB where it is one.
inline std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  return bytes % kMiB == 0 && bytes > 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

// A folder's entry in the central directory: its name ends in '/'.
inline bool isDirectory(std::string_view path) { return !path.empty() && path.back() == '/'; }

// The part of `whole` bytes that `start` and `size` select.
inline std::uint64_t rangeSize(std::uint64_t whole, std::uint64_t start, std::optional<std::uint64_t> size) {
  const std::uint64_t left = whole - std::min(start, whole);
  return std::min(left, size.value_or(left));
}

}  // namespace scorevue
