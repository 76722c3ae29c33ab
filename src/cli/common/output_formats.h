// The formats a writing tool writes, one row each: the name -t takes, the
// extensions of -o that name it, and what it writes. The first row is the
// format written when neither -t nor -o's extension names one.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/common/gnu_tool.h"

namespace scorevue {

template <class Format>
struct OutputFormatRow {
  std::string_view name;  // as -t takes it
  Format format;
  // Lower case, with the dot; the first names the outputs in a folder,
  // the others are read as naming the format too. Unused ones are empty.
  std::array<std::string_view, 3> extensions;
  std::string_view writes;  // for --help: "a Standard MIDI File"
};

template <class Format>
using OutputFormats = std::span<const OutputFormatRow<Format>>;

// The format the name of -t names.
template <class Format>
std::optional<Format> formatNamed(OutputFormats<Format> formats, std::string_view name) {
  for (const OutputFormatRow<Format>& row : formats)
    if (row.name == name) return row.format;
  return std::nullopt;
}

// The format a path's extension names, in any case.
template <class Format>
std::optional<Format> formatOfPath(OutputFormats<Format> formats, std::string_view path) {
  const std::string extension = lowerExtension(path);
  if (extension.empty()) return std::nullopt;
  for (const OutputFormatRow<Format>& row : formats)
    for (std::string_view known : row.extensions)
      if (known == extension) return row.format;
  return std::nullopt;
}

// The extension an output of the format is named with in a folder.
template <class Format>
std::string_view extensionOf(OutputFormats<Format> formats, Format format) {
  for (const OutputFormatRow<Format>& row : formats)
    if (row.format == format) return row.extensions[0];
  return {};
}

}  // namespace scorevue
