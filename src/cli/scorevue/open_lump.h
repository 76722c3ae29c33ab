// What scorevue lists: the file named, or, when no such file opens, the
// member that ARCHIVE:MEMBER names, with the archive opened by the same
// rules as any file name; and the hint for an archive named alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "score/score_file.h"
#include "subjects/subject.h"

namespace scorevue {

struct NamedScore {
  std::unique_ptr<ScoreFile> file;  // none: the name opens nothing ("Can't open file")
  Subject subject;
};
// With `inMemory`, a file's bytes are copied into memory and read from there.
NamedScore openNamedScore(const std::string& typedName, std::size_t blockSize, bool inMemory = false);
// The same for a subject already opened.
NamedScore openSubjectScore(Subject subject, std::size_t blockSize, bool inMemory = false);

// For an archive, which is no score: a line that tells how to name one of
// its scores, with the archive named `shownName`. None when the subject is
// no archive.
std::optional<std::string> archiveHint(const Subject& subject, std::string_view shownName);

}  // namespace scorevue
