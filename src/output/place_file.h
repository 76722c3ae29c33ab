// Putting a finished temporary file at its output's path, the one step of
// an atomic output that depends on what the system offers.
#pragma once

namespace scorevue {

// Renames `temporary` to `path`; unless `replace`, never over a file that
// is there (errno is EEXIST then). True when the file is in place, else
// errno says why and `temporary` is still there.
bool placeFile(const char* temporary, const char* path, bool replace);

}  // namespace scorevue
