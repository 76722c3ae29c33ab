// The steps of an atomic output that depend on what the system offers:
// random bytes for the temporary file's name, and putting the finished
// file at its output's path.
#pragma once

#include <cstdint>
#include <span>

namespace scorevue {

// Renames `temporary` to `path`; unless `replace`, never over a file that
// is there (errno is EEXIST then). True when the file is in place, else
// errno says why and `temporary` is still there.
bool placeFile(const char* temporary, const char* path, bool replace);

// Fills `into` with random bytes; false when the system has none to give.
bool drawRandom(std::span<std::uint8_t> into);

}  // namespace scorevue
