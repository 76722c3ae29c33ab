// Placing an output where one process alone sees the files (the
// WebAssembly module's memory file system): nothing can appear between
// the look and the rename, so a plain look keeps a file that is there.
#include "output/place_file.h"

#include <stdio.h>
#include <sys/stat.h>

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

}  // namespace scorevue
