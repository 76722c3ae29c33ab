// Scores inside WAD archives: ARCHIVE:LUMP names the lump LUMP of the
// archive ARCHIVE, listed as if it were a file of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wad/wad_directory.h"

namespace scorevue {

struct OpenedLump {
  int fd;  // of the archive, owned by the caller
  LumpRange range;
};

// Splits the name as typed at its last ':', opens the text before it as an
// archive by the rules of any file name, and finds the lump named after it.
// None when the name holds no ':', the archive does not open or is no WAD,
// there is no lump of that name, or its start lies outside the file.
std::optional<OpenedLump> openArchiveLump(const std::string& typedName);

// For a file that is a WAD archive and no score: a line that tells how to
// name one of its scores, with the archive named `shownName`. None when the
// file is no WAD archive.
std::optional<std::string> archiveHint(int fd, std::string_view shownName);

}  // namespace scorevue
