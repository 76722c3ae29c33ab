// Entry point: wires the arguments and standard streams to one run.
#include <unistd.h>

#include <string_view>
#include <vector>

#include "cli/scorevue/run.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  scorevue::OutputBuffer out(STDOUT_FILENO);
  return scorevue::runScorevue(arguments, out, STDERR_FILENO);
}
