// The handles behind the C API, and the helpers every entry point shares:
// setting a handle's last error, and running a call with no exception
// leaving it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scorevue.h"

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
    std::size_t subject = 0;                         // which of the archive's subjects
    std::optional<std::vector<std::uint8_t>> bytes;  // loaded when first asked for
  };
  std::string name;
  std::string error;
  std::string notes;
  std::vector<Score> scores;
  std::optional<std::vector<std::uint8_t>> bank;
  scorevue_findings findings;
  // The opened file and its subjects, kept so that bytes load lazily.
  std::shared_ptr<void> state;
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

// Copies text into memory the caller frees with scorevue_free.
char* copyText(const std::string& text);
void* copyBytes(const void* bytes, std::size_t size);

}  // namespace scorevue::capi
