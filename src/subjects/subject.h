// A subject: one score (or other file) that a tool reads, with the name it
// prints and a way to read its bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "subjects/byte_source.h"
#include "subjects/file_kind.h"

namespace scorevue {

// The subject's bytes, or why they cannot be read (a damaged member).
struct LoadedBytes {
  std::optional<ByteSource> bytes;
  std::string error;
};

struct Subject {
  std::string name;  // as printed: the argument, <stdin>, or ARCHIVE:MEMBER
  FileKind kind = FileKind::Other;
  std::string lumpName;  // what an output made from it is named after: a lump's name, a file's base name
  // Reads the bytes: at once for a file or a lump of a WAD archive, by
  // inflating for a compressed member. May be called from any thread.
  std::function<LoadedBytes()> load;
};

}  // namespace scorevue
