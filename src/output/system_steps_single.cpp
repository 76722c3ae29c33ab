// An atomic output's steps where one process alone sees the files (the
// WebAssembly module's memory file system): nothing can appear between
// the look and the rename, so a plain look keeps a file that is there;
// random bytes come from getentropy (the host's crypto source).
#include "output/system_steps.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace scorevue {

bool placeFile(const char* temporary, const char* path, bool replace) {
  struct stat there {};
  if (!replace && ::lstat(path, &there) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(temporary, path) == 0;
}

bool drawRandom(std::span<std::uint8_t> into) {
  // getentropy gives at most 256 bytes a call.
  for (std::size_t at = 0; at < into.size(); at += 256)
    if (::getentropy(into.data() + at, std::min<std::size_t>(256, into.size() - at)) != 0) return false;
  return true;
}

}  // namespace scorevue
