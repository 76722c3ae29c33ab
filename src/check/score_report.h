// What checking one score found: its figures and its findings, as values.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "check/check_table.h"

namespace scorevue {

// One distinct thing a check found: at its first place, with how many times
// it was met, and the numbers its message names (which numbers, the check
// says; see findingMessage). Messages are made only for what is reported.
struct Finding {
  Check check = Check::NotMus;
  bool hasOffset = false;  // false for a finding about the whole score
  std::uint64_t offset = 0;
  std::uint64_t count = 1;
  std::array<std::uint64_t, 3> values{};
};

struct ScoreReport {
  std::uint64_t events = 0;  // up to and including the end of score
  std::uint64_t notes = 0;   // plays
  unsigned peakVoices = 0;   // the most notes sounding at once
  std::uint64_t ticks = 0;   // the playing time
  // Whole-score findings first, then by offset; ties in check order.
  std::vector<Finding> findings;
};

// Puts the findings in their reported order.
void sortFindings(std::vector<Finding>& findings);

}  // namespace scorevue
