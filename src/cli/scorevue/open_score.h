// Finding and opening the score file on a case-sensitive file system.
#pragma once

#include <string>

namespace scorevue {

// Opens for reading, trying in turn the name as typed, the name upper-cased,
// and the one entry of the named directory whose name matches the last path
// component ignoring case. A directory is never opened as a score. Returns
// the descriptor, or -1 when no candidate opens.
int openScore(const std::string& typedName, const std::string& upperName);

}  // namespace scorevue
