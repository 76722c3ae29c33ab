// A mended copy of a damaged MUS score: what the checks find and can be put
// right, put right, each mend told in a note; the rest left as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scorevue {

struct MendResult {
  bool mended = false;  // false: the bytes are not a MUS score (see error), and nothing is written
  std::string error;
  // One line each, naming the check in brackets at the end, such as
  // "released 2 notes still sounding at the end of the score [hanging-note]".
  std::vector<std::string> notes;
};

// Writes the mended copy of the score's bytes to `out`. A score with
// nothing to mend comes out byte for byte the same.
MendResult mendScore(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

}  // namespace scorevue
