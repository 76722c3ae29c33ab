// Opening the score named, and the hint for an archive named alone.
#include "cli/scorevue/open_lump.h"

#include "ascii/ascii_case.h"
#include "cli/scorevue/open_score.h"
#include "subjects/archive.h"
#include "subjects/subjects.h"

namespace scorevue {
namespace {

// A member name as the hint shows it: upper-cased, with bytes that a
// terminal would take as controls shown as '?'.
std::string shownMemberName(std::string_view name) {
  std::string shown = asciiUpperCased(name);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return shown;
}

// The bytes copied into memory; null for a stream, or when they cannot be read.
std::unique_ptr<ScoreFile> openCopyInMemory(const ByteSource& bytes, std::size_t blockSize) {
  if (!bytes.randomAccess()) return nullptr;
  auto copy = std::make_shared<std::vector<std::uint8_t>>(bytes.size());
  if (!bytes.readAt(0, *copy)) return nullptr;
  return std::make_unique<ScoreFile>(std::move(copy), 0, kToTheEnd, blockSize);
}

}  // namespace

NamedScore openNamedScore(const std::string& typedName, std::size_t blockSize, bool inMemory) {
  // Every name, the archive's in ARCHIVE:MEMBER too, is opened as typed,
  // then upper-cased, then as the one entry that matches ignoring case.
  const FileOpener opener = [](const std::string& name) { return openScore(name, asciiUpperCased(name)); };
  NamedSubject found = openSubject(typedName, opener);
  if (!found.subject) return {};
  return openSubjectScore(std::move(*found.subject), blockSize, inMemory);
}

NamedScore openSubjectScore(Subject subject, std::size_t blockSize, bool inMemory) {
  NamedScore named;
  named.subject = std::move(subject);
  const LoadedBytes loaded = named.subject.load();
  if (loaded.bytes && inMemory) named.file = openCopyInMemory(*loaded.bytes, blockSize);
  if (loaded.bytes && !named.file) named.file = loaded.bytes->open(blockSize);
  return named;
}

std::optional<std::string> archiveHint(const Subject& subject, std::string_view shownName) {
  if (!isArchive(subject.kind)) return std::nullopt;
  // Every score a run over the archive would find: the WAD archives inside
  // a PK3 hold scores too.
  const std::optional<FoundSubjects> found = archiveScores(subject);
  if (!found) return std::nullopt;
  std::string hint = std::string(shownName) + " is a " + std::string(fileKindName(subject.kind)) + " archive with ";
  if (found->subjects.empty()) return hint + "no MUS scores\n";
  const std::size_t scores = found->subjects.size();
  hint += std::to_string(scores) + (scores == 1 ? " MUS score; name it as " : " MUS scores; name one as ");
  // A score's name is the archive's, a ':' and its path in the archive.
  const std::string_view first = std::string_view(found->subjects.front().name).substr(subject.name.size() + 1);
  return hint + std::string(shownName) + ":" + shownMemberName(first) + "\n";
}

}  // namespace scorevue
