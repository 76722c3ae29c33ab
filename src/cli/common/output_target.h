// The one place an output goes: a file that appears whole or not at all
// (beside it a temporary file, renamed into place), or standard output,
// written as the bytes come. scoreconv and scoreplay write each item
// through one, and word their failures with it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "output/atomic_file.h"

namespace scorevue {

class OutputTarget {
 public:
  // `output` is a path, or kStandardOutputName for `out`. An existing file
  // is replaced only with `force`. failed() tells whether it could be opened.
  OutputTarget(const std::string& output, bool force, std::FILE* out);

  bool toStream() const { return !file_; }
  // Whether bytes already written can be overwritten: a regular file.
  bool canPatch() const { return file_ && file_->canPatch(); }
  void write(std::span<const std::uint8_t> bytes);
  void patch(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Every byte out and the file in place: true, or false with error() set
  // and no file left behind.
  bool commit();
  // Nothing is written: a file's temporary is removed (a stream cannot
  // take back what it was given).
  void abandon();

  // The file, for a writer that takes one; null for standard output.
  AtomicFile* file() { return file_ ? &*file_ : nullptr; }

  bool failed() const { return file_ ? file_->failed() : streamError_ != 0; }
  // The system's words for the first failure.
  std::string error() const;
  // "cannot write NAME: WORDS", as an item's error says it.
  std::string failure() const;

 private:
  std::string output_;
  std::optional<AtomicFile> file_;
  std::FILE* out_;
  int streamError_ = 0;
};

// True after refusing, as a usage error written to `err`, an -o of
// standard output when `out` is a terminal: what the tools write is binary,
// and would only garble it.
bool refuseTerminal(std::FILE* err, std::string_view tool, const std::optional<std::string>& output, std::FILE* out);

// The output as messages name it: a path, or "standard output".
std::string shownOutput(const std::string& output);

}  // namespace scorevue
