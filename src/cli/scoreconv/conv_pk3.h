// scoreconv's PK3 output: an existing ZIP (PK3) archive that -o names (or
// ARCHIVE:MEMBER of one), the member each score goes into, and writing the
// archive anew once, with the scores put in, beside it and renamed into place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zip/zip_archive.h"

namespace scorevue {

// Whether the path is a ZIP archive that exists (by its first bytes).
bool isZipFile(const std::string& path);

// The archive's members, or why it cannot be read (`error`).
ZipOpened openZipFile(const std::string& path);

// The member a score named `name` goes into: the one the name finds as a
// path or lump name (as ARCHIVE:NAME finds it), else a new one: the name
// itself where it is a path ("music/x.mus"), else music/NAME.mus.
std::string zipMemberPath(const ZipArchive& archive, const std::string& name);

// Writes the archive with each member put in (`bytes[i]` is `paths[i]`'s);
// the message where that fails, with the old archive left as it was.
std::string writeZipFile(const std::string& path, const std::vector<std::string>& paths,
                         const std::vector<std::vector<std::uint8_t>>& bytes);

}  // namespace scorevue
