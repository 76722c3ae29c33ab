// Writes the score bytes of a case file to standard output, to make sample
// files and fuzzing seeds from the cases: case_score tests/cases/x.case > x.mus
#include <cstdio>
#include <exception>

#include "case_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: case_score FILE.case\n");
    return 2;
  }
  try {
    const auto c = scorevue::testing::readCaseFile(argv[1]);
    if (!c.score) return 1;
    return std::fwrite(c.score->data(), 1, c.score->size(), stdout) == c.score->size() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
}
