// Test cases written as text: the tool, the score as commented hex, the
// arguments, the exit status and the exact standard output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scorevue::testing {

// Hex bytes ("4D 55"), quoted ASCII ("\"MUS\""), repeats of a byte ("00*14")
// or of a group ("(10 3C)*300");
// '#' starts a comment that runs to the end of the line.
std::vector<std::uint8_t> parseHexBytes(std::string_view text);

struct CaseFile {
  std::string name;
  std::string tool;  // the program run: scorevue, scorecheck, scoreroll
  std::vector<std::string> arguments;
  int status = 0;
  std::string scoreFileName = "score.mus";
  std::optional<std::vector<std::uint8_t>> score;  // none: no file is written
  std::string expectedStdout;
  std::string expectedStderr;  // one line, or nothing
};

// The directives, one per line before "stdout:", are:
//   tool: scorevue         the program the case runs (required)
//   args: score.mus /T     arguments split on spaces; '' is an empty one
//   status: 0
//   file: NAME             the score's file name (default score.mus)
//   score:                 hex lines follow, up to the next directive
//   stderr: TEXT           one line expected on standard error (default none)
//   stdout:                everything after this line, byte for byte
CaseFile readCaseFile(const std::filesystem::path& path);

// Every *.case file below a folder, sorted.
std::vector<std::filesystem::path> caseFilesUnder(const std::filesystem::path& folder);
// A test name for a case: its path below the folder, letters and digits only.
std::string caseTestName(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace scorevue::testing
