// The handles behind the C API, and the helpers every entry point shares:
// setting a handle's last error, and running a call with no exception
// leaving it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/check_score.h"
#include "scorevue.h"
#include "subjects/subject.h"

struct scorevue_findings {
  std::vector<scorevue_finding> records;
  // What the records point into.
  std::vector<std::string> checks, severities, times, messages;
  std::vector<bool> hasTime;
  std::string json;
  std::string summary;
};

struct scorevue_archive {
  struct Score {
    std::string name;  // as the tools print it after the archive's name and its colon
    int kind = SCOREVUE_KIND_MUS;
    scorevue::Subject subject;  // named as the tools name it: "ARCHIVE:NAME", or the file's name
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // read when first asked for, then kept
  };
  std::string name;
  std::string error;
  std::string notes;
  std::optional<scorevue::Subject> file;  // what was opened: the archive, or the loose score
  bool inMemory = false;                  // bytes handed over, not a file by its path
  std::vector<Score> scores;
  std::optional<std::vector<std::uint8_t>> bank;
  scorevue_findings findings;
  // Made at the first check and kept for the next: its tables are large.
  std::unique_ptr<scorevue::ScoreChecker> checker;
};

namespace scorevue::capi {

// Sets the handle's message and returns the status.
inline int fail(scorevue_archive* archive, int status, std::string message) {
  if (archive != nullptr) archive->error = std::move(message);
  return status;
}
inline int succeed(scorevue_archive* archive) {
  if (archive != nullptr) archive->error.clear();
  return SCOREVUE_OK;
}

// Runs `body` (returning a status); an exception becomes a status and the
// handle's message.
template <typename Body>
int guarded(scorevue_archive* archive, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fail(archive, SCOREVUE_ERROR_MEMORY, "out of memory");
  } catch (const std::exception& error) {
    return fail(archive, SCOREVUE_ERROR_FORMAT, error.what());
  } catch (...) {
    return fail(archive, SCOREVUE_ERROR_FORMAT, "unexpected failure");
  }
}

inline constexpr const char* kNotBuilt = "not yet built";

// Points `score` at the score at `index`, its bytes read; else sets the
// handle's error (a bad index, a member that cannot be read). The status.
int loadScore(scorevue_archive* archive, std::size_t index, scorevue_archive::Score*& score);

// The score's kept bytes as a subject named as the tools name it.
Subject keptSubject(const scorevue_archive::Score& score);

// Options in one string, split on white space: spaces, tabs and line ends
// (runs of them too).
std::vector<std::string> splitOptions(const char* options);

// A tool's command line, as its option parser takes it: the tool's name,
// the options, and the name of the file it is run on.
class CommandLine {
 public:
  CommandLine(const std::string& tool, const char* options, const std::string& file);
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// A stream that a tool's parser writes its messages to, kept in memory.
class MessageStream {
 public:
  MessageStream();
  ~MessageStream();
  MessageStream(const MessageStream&) = delete;
  MessageStream& operator=(const MessageStream&) = delete;
  std::FILE* stream() const { return stream_; }
  // What was written, its last newline left out.
  std::string text();
  // What was written, every byte.
  std::string whole();

 private:
  std::FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
};

// Copies text into memory the caller frees with scorevue_free.
char* copyText(const std::string& text);
void* copyBytes(const void* bytes, std::size_t size);

}  // namespace scorevue::capi
