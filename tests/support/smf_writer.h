// A small Standard MIDI File writer for tests: chunks of the right length
// around bytes written as hex lines (see case_file.h), so that a test spells
// out each event and the writer only counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/case_file.h"

namespace scorevue::testing {

// A chunk: its four-letter name, its length (big-endian), its bytes.
inline std::vector<std::uint8_t> smfChunk(const std::string& magic, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out(magic.begin(), magic.end());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(body.size() >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// "MThd" of format, track count and division (as hex), then each track's
// events (as hex) in an "MTrk" chunk of the right length.
inline std::vector<std::uint8_t> smf(const std::string& head, const std::vector<std::string>& tracks) {
  std::vector<std::uint8_t> out = smfChunk("MThd", parseHexBytes(head));
  for (const std::string& track : tracks) {
    const std::vector<std::uint8_t> c = smfChunk("MTrk", parseHexBytes(track));
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

}  // namespace scorevue::testing
