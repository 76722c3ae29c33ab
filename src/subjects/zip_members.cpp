// A ZIP (PK3) archive's files as archive members.
#include "subjects/archive.h"

namespace scorevue {

OpenedArchive openZipArchive(const ByteSource&) { return {nullptr, "PK3/ZIP archives cannot be read yet"}; }

}  // namespace scorevue
