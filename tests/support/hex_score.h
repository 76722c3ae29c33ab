// A score for the tools' tests from its events written as hex: one primary
// channel, instrument 0 listed, the events as they are (damage and all),
// and the header's length stated as their length.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "score/score_writer.h"
#include "support/case_file.h"

namespace scorevue::testing {

inline std::vector<std::uint8_t> scoreOfEvents(std::string_view events) {
  return ScoreWriter().channels(1, 0).listInstrument(0).eventBytes(parseHexBytes(events)).bytes();
}

}  // namespace scorevue::testing
