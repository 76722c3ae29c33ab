// What the GNU-style tools (scorecheck, scoreroll and those after them)
// share on their command lines: the streams a run writes to, the exit
// statuses, usage errors, decimal numbers, and the help and version texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scorevue {

// Where a run writes. A run in the process (a test, a fuzzer) passes its own.
// getopt_long's own messages on unknown options always go to stderr.
struct ToolStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

enum ToolStatus : int {
  kToolDone = 0,
  kToolCouldNotRead = 2,  // an input could not be read, or an output written
  kToolBadUsage = 3,      // an unknown option, or a bad value
};

// "TOOL: MESSAGE" and the line that points to --help.
void usageError(std::FILE* err, std::string_view tool, std::string_view message);
// The line that points to --help alone, after getopt_long's own message.
void pointToHelp(std::FILE* err, std::string_view tool);

// The FILE arguments of a tool that takes several: at least one, and
// standard input ("-") once at most, since it can be read once. False
// after a usage error, which has been written to `err`.
bool checkFileArguments(std::FILE* err, std::string_view tool, const std::vector<std::string>& files);

// Decimal digits only, from `low` to `high`; none for anything else.
std::optional<std::uint64_t> readDigits(std::string_view text, std::uint64_t low, std::uint64_t high);

// The extension of a path's last part, with its dot, lower-cased (".mid");
// empty when it has none.
std::string lowerExtension(std::string_view path);

// "NAME: KIND: MESSAGE" and a newline added to the lines a converting tool
// prints for each of its subjects (KIND "error" or "note").
void addMessageLine(std::string& lines, std::string_view name, std::string_view kind, std::string_view message);

// Writes the text (--help) and flushes: kToolDone, or kToolCouldNotRead
// when it could not be written.
int printText(std::FILE* out, std::string_view text);
// "TOOL VERSION" as --version prints it, flushed likewise.
int printVersion(std::FILE* out, std::string_view tool);

}  // namespace scorevue
