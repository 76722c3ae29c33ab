// An atomic output's steps on Linux: getrandom for names, and a rename
// that refuses to replace, so that a file that appeared while the output
// was written is kept.
#include "output/system_steps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace scorevue {

bool placeFile(const char* temporary, const char* path, bool replace) {
  if (replace) return ::rename(temporary, path) == 0;
  if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot refuse: a link fails where a file is.
  if (::link(temporary, path) != 0) return false;
  ::unlink(temporary);
  return true;
}

bool drawRandom(std::span<std::uint8_t> into) {
  return ::getrandom(into.data(), into.size(), GRND_NONBLOCK) == static_cast<ssize_t>(into.size());
}

}  // namespace scorevue
