// libFuzzer target for what FILE arguments name: the input is a file that
// may be a score, a WAD archive or a ZIP archive (damaged directories,
// members that lie about their sizes, archives inside archives). It is
// taken as a whole archive, and with members named in every way a user
// names them; every subject found is loaded and read to its end. Nothing
// may crash, hang or allocate what an archive claims.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "score/score_header.h"
#include "subjects/subjects.h"

namespace {

// Reads the subject as a score to its end; a score's bytes never exceed
// what was read into memory or what the file holds.
void readThrough(const scorevue::Subject& subject, std::size_t inputSize) {
  const scorevue::LoadedBytes loaded = subject.load();
  if (!loaded.bytes) {
    if (loaded.error.empty()) std::abort();  // a failure always says why
    return;
  }
  const std::unique_ptr<scorevue::ScoreFile> file = loaded.bytes->open(64);
  if (!file) return;
  if (const auto header = scorevue::readScoreHeader(*file)) (void)scorevue::readInstrumentList(*file, *header);
  // A member inflates to at most 64 MiB; a lump is never longer than the input.
  std::uint64_t count = 0;
  while (file->readByte() != scorevue::kEndOfFile) ++count;
  if (loaded.bytes->memory() == nullptr && count > inputSize) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("subject", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

  const bool archive = scorevue::isArchive(scorevue::fileKindOf({data, std::min<std::size_t>(size, 12)}));
  const scorevue::FoundSubjects found = scorevue::findSubjects({path});
  for (const scorevue::Subject& subject : found.subjects) {
    // A whole archive yields its scores alone; anything else is itself.
    if (archive ? subject.kind != scorevue::FileKind::Score : found.subjects.size() != 1) std::abort();
    readThrough(subject, size);
  }
  for (const char* member : {":D_FUZZ", ":music/d_seed.mus", ":D_SEED", ":MAPS.WAD:D_SEED", ":MAPS:d_fuzz"}) {
    const scorevue::NamedSubject named = scorevue::openSubject(path + member);
    if (named.subject) readThrough(*named.subject, size);
  }
  return 0;
}
