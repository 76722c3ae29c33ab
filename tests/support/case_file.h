// Test cases written as text: the tool, the score and other input files as
// commented hex, the arguments, the exit status, the exact standard output
// and error, and the files the run writes.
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

// A file the case writes before the run, besides the score.
struct CaseInput {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// A file the run is expected to write, and how it is compared.
struct ExpectedFile {
  enum class Kind {
    Bytes,    // its bytes, given as hex
    Midicsv,  // the text that midicsv makes of it (a MIDI file)
    Sound,    // its header as libsndfile reads it: "wav pcm16, 2 channels, 44100 Hz, 44541 frames"
  };
  Kind kind = Kind::Bytes;
  std::string name;  // below the run's folder
  std::vector<std::uint8_t> bytes;
  std::string text;  // Midicsv and Sound: the expected text, each line ending in a newline
};

struct CaseFile {
  std::string name;
  std::string tool;  // the program run: scorevue, scorecheck, scoreroll, scoreconv, scoreplay
  std::vector<std::string> arguments;
  int status = 0;
  std::string scoreFileName = "score.mus";
  std::optional<std::vector<std::uint8_t>> score;  // none: no file is written
  std::vector<CaseInput> inputs;
  std::vector<ExpectedFile> outputs;
  std::string expectedStdout;
  std::string expectedStderr;  // a line for each stderr: directive, or nothing
};

// The directives, one per line before "stdout:", are:
//   tool: scorevue         the program the case runs (required)
//   args: score.mus /T     arguments split on spaces; '' is an empty one
//   status: 0
//   file: NAME             the score's file name (default score.mus)
//   score:                 hex lines follow, up to the next directive
//   input: NAME            another file written before the run: hex lines follow
//   stderr: TEXT           a line expected on standard error; each one adds a line
//   output: NAME           a file the run writes: its bytes as hex lines follow
//   midicsv: NAME          a MIDI file the run writes: midicsv's text of it follows
//   sound: NAME            a sound file the run writes: its header line follows
//   stdout:                everything after this line, byte for byte
// The text after midicsv: and sound: is taken line by line, with the
// spaces around each line and blank and '#' lines left out.
CaseFile readCaseFile(const std::filesystem::path& path);

// Every *.case file below a folder, sorted.
std::vector<std::filesystem::path> caseFilesUnder(const std::filesystem::path& folder);
// A test name for a case: its path below the folder, letters and digits only.
std::string caseTestName(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace scorevue::testing
