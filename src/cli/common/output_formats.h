// The formats a writing tool writes, one row each: the name -t takes, the
// extensions of -o that name it, and what it writes. The first row is the
// format written when neither -t nor -o's extension names one. An -o whose
// extension is in the table is written in that format; one whose extension
// is not is refused, naming the extensions that are.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The row a path's extension names, in any case; null when none does.
template <class Format>
const OutputFormatRow<Format>* rowOfPath(OutputFormats<Format> formats, std::string_view path) {
  const std::string extension = lowerExtension(path);
  if (extension.empty()) return nullptr;
  for (const OutputFormatRow<Format>& row : formats)
    for (std::string_view known : row.extensions)
      if (known == extension) return &row;
  return nullptr;
}

// The format a path's extension names, in any case.
template <class Format>
std::optional<Format> formatOfPath(OutputFormats<Format> formats, std::string_view path) {
  const OutputFormatRow<Format>* row = rowOfPath(formats, path);
  if (row == nullptr) return std::nullopt;
  return row->format;
}

// The name -t gives the format.
template <class Format>
std::string_view nameOf(OutputFormats<Format> formats, Format format) {
  for (const OutputFormatRow<Format>& row : formats)
    if (row.format == format) return row.name;
  return {};
}

// The extension an output of the format is named with in a folder.
template <class Format>
std::string_view extensionOf(OutputFormats<Format> formats, Format format) {
  for (const OutputFormatRow<Format>& row : formats)
    if (row.format == format) return row.extensions[0];
  return {};
}

// Every extension of the table, as a message lists them: ".mid, .midi or .mus".
template <class Format>
std::string extensionsText(OutputFormats<Format> formats) {
  std::vector<std::string_view> all;
  for (const OutputFormatRow<Format>& row : formats)
    for (std::string_view extension : row.extensions)
      if (!extension.empty()) all.push_back(extension);
  std::string text;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0) text += i + 1 == all.size() ? " or " : ", ";
    text += all[i];
  }
  return text;
}

}  // namespace scorevue
