// The temporary files that an interrupt, a hang-up or a termination must
// not leave behind: each is removed before the process ends by the signal,
// as it would have been by the run itself.
#pragma once

namespace scorevue::leftovers {

// Registers the path (which must stay valid until forget()); the slot to
// forget it by, or -1 when every slot is taken (the file is then removed
// only by the run itself).
int remember(const char* path);
void forget(int slot);

}  // namespace scorevue::leftovers
