// The terminal's mode, kept and put back; the signals that end the
// process put it back first.
#include "cli/scoreplay/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace scorevue {
namespace {

// Puts standard input's terminal into a mode without line editing, echo or signal keys, and hands
// out single bytes by polling. A signal handler receives nothing but the signal's number, so the
// saved mode and both flags live here, shared with the constructor and destructor. modeSaved is
// set only once savedMode is filled, so restoreMode never applies a mode that was not read.
termios savedMode{};
volatile std::sig_atomic_t modeSaved = 0;
volatile std::sig_atomic_t interruptSeen = 0;

void restoreMode() {
  if (modeSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

extern "C" void onInterrupt(int) { interruptSeen = 1; }

extern "C" void onEnding(int signal) {
  restoreMode();
  // The default action goes back in before the signal is raised again, so the process still ends
  // by it.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

TerminalKeys::TerminalKeys() {
  interruptSeen = 0;
  std::signal(SIGINT, onInterrupt);
  if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
  modeSaved = 1;
  std::signal(SIGHUP, onEnding);
  std::signal(SIGTERM, onEnding);
  termios raw = savedMode;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  raw_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

TerminalKeys::~TerminalKeys() {
  restoreMode();
  modeSaved = 0;
  std::signal(SIGINT, SIG_DFL);
  if (raw_) {
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
  }
}

std::optional<char> TerminalKeys::key(std::chrono::milliseconds wait) {
  if (!raw_) {
    std::this_thread::sleep_for(wait);
    return std::nullopt;
  }
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, static_cast<int>(wait.count())) <= 0) return std::nullopt;
  char c = 0;
  if (::read(STDIN_FILENO, &c, 1) != 1) return std::nullopt;
  return c;
}

bool TerminalKeys::interrupted() { return interruptSeen != 0; }

}  // namespace scorevue
