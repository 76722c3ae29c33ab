// What scorecheck checks, from its FILE arguments: each file, each MUS lump
// of each archive (named ARCHIVE:LUMP), each ARCHIVE:LUMP named, or standard
// input. What a file is comes from its first bytes, not its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "score/score_file.h"

namespace scorevue {

struct Subject {
  std::string name;  // as printed: the argument as given, or ARCHIVE:LUMP
  std::string path;  // the file to open; empty for standard input
  std::uint64_t start = 0;
  std::uint64_t size = kToTheEnd;
};

struct Subjects {
  std::vector<Subject> subjects;
  // A FILE could not be read (or an archive is damaged); each has been
  // reported on standard error.
  bool unreadable = false;
};

Subjects findSubjects(const std::vector<std::string>& files);

// ARCHIVE:LUMP, for a name that does not open as a file: the lump; or the
// fault with it (no such lump, a lump outside the file); or neither, when
// the text before the last ':' is no archive.
struct NamedLump {
  std::optional<Subject> subject;
  std::string error;
};
NamedLump findNamedLump(const std::string& name);

}  // namespace scorevue
