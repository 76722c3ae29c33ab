// A tool's table of the formats it writes, one row each: the name -t takes
// and the extensions an output of that format has. An -o whose extension
// is in the table is written in that format; one that is not is refused,
// naming the extensions that are.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/gnu_tool.h"

namespace scorevue {

template <class Format>
struct OutputFormatRow {
  Format format;
  std::string_view name;            // as -t takes it: "mid"
  std::string_view extension;       // what an output made in a folder is named with: ".mid"
  std::string_view otherExtension;  // another it is known by (".midi"), or empty
};

// The row of the format a path's extension names (any case); null when
// the table has none.
template <class Format>
const OutputFormatRow<Format>* rowOfExtension(std::span<const OutputFormatRow<Format>> rows, std::string_view path) {
  const std::string extension = lowerExtension(path);
  if (extension.empty()) return nullptr;
  for (const OutputFormatRow<Format>& row : rows)
    if (extension == row.extension || extension == row.otherExtension) return &row;
  return nullptr;
}

template <class Format>
std::optional<Format> formatOfExtension(std::span<const OutputFormatRow<Format>> rows, std::string_view path) {
  const OutputFormatRow<Format>* row = rowOfExtension(rows, path);
  if (row == nullptr) return std::nullopt;
  return row->format;
}

template <class Format>
const OutputFormatRow<Format>& formatRow(std::span<const OutputFormatRow<Format>> rows, Format format) {
  for (const OutputFormatRow<Format>& row : rows)
    if (row.format == format) return row;
  return rows.front();
}

// Every extension of the table, as a message lists them: ".mid, .midi or .mus".
template <class Format>
std::string extensionsText(std::span<const OutputFormatRow<Format>> rows) {
  std::vector<std::string_view> all;
  for (const OutputFormatRow<Format>& row : rows) {
    all.push_back(row.extension);
    if (!row.otherExtension.empty()) all.push_back(row.otherExtension);
  }
  std::string text;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0) text += i + 1 == all.size() ? " or " : ", ";
    text += all[i];
  }
  return text;
}

}  // namespace scorevue
