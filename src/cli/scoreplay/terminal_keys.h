// Single keys from the terminal on standard input, read as they are
// pressed: the terminal is put in a mode without echo or line editing
// while the object lives, and put back as it was when it goes, and when a
// hang-up or termination ends the process. Ctrl-C comes as a key (3), and
// an interrupt from elsewhere is seen by interrupted(). Without a terminal
// on standard input no key is read.
#pragma once

#include <chrono>
#include <optional>

namespace scorevue {

inline constexpr char kInterruptKey = 3;

class TerminalKeys {
 public:
  TerminalKeys();
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // The next key pressed within `wait`, if any; with no terminal, waits
  // and gives none.
  std::optional<char> key(std::chrono::milliseconds wait);
  // Whether SIGINT came since the object was made.
  static bool interrupted();

 private:
  bool raw_ = false;
};

}  // namespace scorevue
