// How many jobs a run takes: the number the user asked for (-j N), else as
// many as the machine has cores.
#pragma once

#include <algorithm>
#include <thread>

namespace scorevue {

// `asked` of 0 is "not asked": every core, and at least one when the
// machine does not say how many it has.
inline unsigned jobsOrEveryCore(unsigned asked) {
  return asked != 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace scorevue
