// libFuzzer target for the C library: the input is bytes handed to
// scorevue_open_memory (a score, a MIDI file, a WAD or a ZIP archive, whole
// or damaged); each score found is listed and checked through the C calls.
// Nothing may crash or hang, every failure says why, and what the calls
// hand back keeps the header's rules: text ended by a NUL byte at its
// length, one JSON line, records that point at text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "scorevue.h"

namespace {

// A handful of scores is enough: a hostile archive may list thousands.
constexpr std::size_t kScoresRead = 2;

void require(bool holds) {
  if (!holds) std::abort();
}

void listAndCheck(scorevue_archive* archive, std::size_t index) {
  require(scorevue_score_name(archive, index) != nullptr);
  const void* bytes = nullptr;
  std::size_t size = 0;
  if (scorevue_score_bytes(archive, index, &bytes, &size) != SCOREVUE_OK) {
    require(*scorevue_archive_error(archive) != '\0');
    return;
  }
  char* text = nullptr;
  std::size_t length = 0;
  int exitStatus = -1;
  if (scorevue_listing(archive, index, "/S", &text, &length, &exitStatus) == SCOREVUE_OK) {
    require(text != nullptr && std::strlen(text) <= length && text[length] == '\0');
    require(exitStatus >= 0);
  } else {
    require(*scorevue_archive_error(archive) != '\0');
  }
  scorevue_free(text);
  const scorevue_findings* findings = nullptr;
  if (scorevue_check(archive, index, "--severity=info", &findings) == SCOREVUE_OK) {
    const char* json = scorevue_findings_json(findings);
    const std::size_t jsonLength = std::strlen(json);
    require(jsonLength > 0 && json[jsonLength - 1] == '\n' && std::strchr(json, '\n') == json + jsonLength - 1);
    for (std::size_t i = 0; i < scorevue_findings_count(findings); ++i) {
      const scorevue_finding* finding = scorevue_findings_get(findings, i);
      require(finding != nullptr && finding->check != nullptr && finding->message != nullptr);
      require(finding->count >= 1 && finding->offset >= -1);
    }
    require(scorevue_findings_get(findings, scorevue_findings_count(findings)) == nullptr);
  } else {
    require(*scorevue_archive_error(archive) != '\0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scorevue_archive* archive = nullptr;
  const int status = scorevue_open_memory(data, size, "FUZZ.WAD", &archive);
  require(archive != nullptr);
  if (status != SCOREVUE_OK) {
    require(scorevue_score_count(archive) == 0 && *scorevue_archive_error(archive) != '\0');
  } else {
    const std::size_t count = scorevue_score_count(archive);
    for (std::size_t i = 0; i < count && i < kScoresRead; ++i) listAndCheck(archive, i);
    require(scorevue_score_name(archive, count) == nullptr);
  }
  scorevue_archive_free(archive);
  return 0;
}
