// How many jobs a run takes: the number the user asked for (-j N), else as
// many as the machine has cores.
#pragma once

#include <algorithm>
#include <thread>

#include "jobs/threads_exist.h"

namespace scorevue {

// `asked` of 0 is "not asked": every core, and at least one when the
// machine does not say how many it has. One in a build without threads.
inline unsigned jobsOrEveryCore(unsigned asked) {
  if (!kThreadsExist) return 1;
  return asked != 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace scorevue
