// No scratch files in the WebAssembly module: its file system is memory
// already, so each caller keeps the bytes in memory itself, as it does
// where no scratch file can be made.
#include <cerrno>

#include "output/scratch_file.h"

namespace scorevue {

int openScratchFile() {
  errno = ENOSYS;
  return -1;
}

}  // namespace scorevue
