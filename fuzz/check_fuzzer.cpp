// libFuzzer target for scorecheck's checks: the input is a score (or an
// archive), checked twice, once read from memory in blocks of one byte (the
// decoder's byte-wise way) and once from a file in whole blocks; the two
// reports must be the same, and each report's JSON line must parse. The
// input is also taken as a FILE argument, which reads it as an archive when
// it is one.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check/check_score.h"
#include "check/report_json.h"
#include "check/report_text.h"
#include "subjects/subjects.h"

namespace {

bool sameReports(const scorevue::ScoreReport& a, const scorevue::ScoreReport& b) {
  if (a.events != b.events || a.notes != b.notes || a.peakVoices != b.peakVoices || a.ticks != b.ticks ||
      a.findings.size() != b.findings.size())
    return false;
  for (std::size_t i = 0; i < a.findings.size(); ++i) {
    const auto& x = a.findings[i];
    const auto& y = b.findings[i];
    if (x.check != y.check || x.hasOffset != y.hasOffset || x.offset != y.offset || x.count != y.count ||
        x.values != y.values)
      return false;
  }
  return true;
}

scorevue::ScoreReport checkOf(scorevue::ScoreFile& file, scorevue::ScoreChecker& checker) {
  scorevue::CheckSettings settings;
  settings.voices = 4;
  return checker.check(file, settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("score", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  static scorevue::ScoreChecker checker;
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

  scorevue::ScoreFile inMemory(std::make_shared<const std::vector<std::uint8_t>>(data, data + size), 0,
                               scorevue::kToTheEnd, 1);
  const scorevue::ScoreReport byteWise = checkOf(inMemory, checker);
  ::lseek(fd, 0, SEEK_SET);
  scorevue::ScoreFile onFile(::dup(fd), 0, scorevue::kToTheEnd, scorevue::ScoreFile::kBlockSize);
  const scorevue::ScoreReport inBlocks = checkOf(onFile, checker);
  if (!sameReports(byteWise, inBlocks)) {
    std::fprintf(stderr, "byte-wise and in-block checks differ\n");
    std::abort();
  }
  scorevue::ReportOptions options;
  options.lowest = scorevue::Severity::Info;
  std::string text;
  scorevue::appendTextReport(text, "fuzz.mus", inBlocks, options);
  std::string json;
  scorevue::appendJsonReport(json, std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 12)),
                             inBlocks, options);
  if (!nlohmann::json::accept(json)) {
    std::fprintf(stderr, "not JSON: %s\n", json.c_str());
    std::abort();
  }

  // As a FILE argument: an archive's lumps are found and checked.
  const scorevue::FoundSubjects subjects = scorevue::findSubjects({path});
  for (const scorevue::Subject& subject : subjects.subjects) {
    const scorevue::LoadedBytes loaded = subject.load();
    const std::unique_ptr<scorevue::ScoreFile> file = loaded.bytes ? loaded.bytes->open() : nullptr;
    if (!file) continue;
    scorevue::CheckSettings settings;
    (void)checker.check(*file, settings);
  }
  return 0;
}
