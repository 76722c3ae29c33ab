// The shared pieces of the GNU-style command lines.
#include "cli/common/gnu_tool.h"

#include <algorithm>
#include <string>

#include "ascii/ascii_case.h"
#include "cli/common/version.h"

namespace scorevue {

// Small helpers that print a tool's messages and check or take apart its arguments. The usage
// errors only write text and leave stopping to the caller, while the printing of help and version
// text returns the exit status to use.
void usageError(std::FILE* err, std::string_view tool, std::string_view message) {
  // A string_view need not end in a zero byte, so its length is passed along with it.
  std::fprintf(err, "%.*s: %.*s\n", static_cast<int>(tool.size()), tool.data(), static_cast<int>(message.size()),
               message.data());
  pointToHelp(err, tool);
}

void pointToHelp(std::FILE* err, std::string_view tool) {
  std::fprintf(err, "Try '%.*s --help' for more information.\n", static_cast<int>(tool.size()), tool.data());
}

bool checkFileArguments(std::FILE* err, std::string_view tool, const std::vector<std::string>& files) {
  if (files.empty()) {
    usageError(err, tool, "no FILE given");
    return false;
  }
  if (std::count(files.begin(), files.end(), "-") > 1) {
    usageError(err, tool, "- (standard input) given more than once");
    return false;
  }
  return true;
}

std::optional<std::uint64_t> readDigits(std::string_view text, std::uint64_t low, std::uint64_t high) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // With `high` 1024, "1025" goes 1, 10, 102, 1025 and stops here. Leading zeros are accepted:
    // "007" is 7.
    if (value > high) return std::nullopt;  // before it could overflow
  }
  if (value < low) return std::nullopt;
  return value;
}

std::string lowerExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return asciiLowerCased(path.substr(dot));
}

void addMessageLine(std::string& lines, std::string_view name, std::string_view kind, std::string_view message) {
  lines.append(name).append(": ").append(kind).append(": ").append(message).push_back('\n');
}

int printText(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  // The flush forces buffered bytes out, so a full disk shows here, and ferror remembers a write
  // that failed earlier.
  return std::fflush(out) == 0 && !std::ferror(out) ? kToolDone : kToolCouldNotRead;
}

int printVersion(std::FILE* out, std::string_view tool) {
  return printText(out, std::string(tool) + " " + std::string(kVersion) + "\n");
}

}  // namespace scorevue
