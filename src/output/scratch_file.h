// A file without a name in the temporary folder ($TMPDIR, else /tmp), for
// bytes too many to keep in memory that are read back by the same run: it
// is gone as soon as its last descriptor is closed, however the run ends.
#pragma once

namespace scorevue {

// A descriptor open for reading and writing at the start of an empty
// file; -1 (with errno) when none can be made.
int openScratchFile();

}  // namespace scorevue
