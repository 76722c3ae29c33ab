// A fixed table of paths, read by a signal handler: only atomic loads and
// unlink() there, which are safe in one.
#include "output/leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <mutex>

namespace scorevue::leftovers {
namespace {

// More than the most outputs written at once (one per job).
constexpr std::size_t kSlots = 2048;
std::array<std::atomic<const char*>, kSlots> paths{};

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeAndEnd(int signal) {
  for (std::atomic<const char*>& slot : paths)
    if (const char* path = slot.load(std::memory_order_acquire)) ::unlink(path);
  // End as the signal would have ended the process.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A signal that is ignored (nohup) stays ignored.
void installHandlers() {
  for (int signal : kSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int remember(const char* path) {
  static std::once_flag installed;
  std::call_once(installed, installHandlers);
  for (std::size_t i = 0; i < kSlots; ++i) {
    const char* empty = nullptr;
    if (paths[i].compare_exchange_strong(empty, path, std::memory_order_acq_rel)) return static_cast<int>(i);
  }
  return -1;
}

void forget(int slot) {
  if (slot >= 0) paths[static_cast<std::size_t>(slot)].store(nullptr, std::memory_order_release);
}

}  // namespace scorevue::leftovers
