// A new ZIP (PK3) archive made in memory through libzip: the members in the
// order given, each deflated, with their paths as given.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scorevue {

struct NewZipMember {
  std::string path;  // "music/D_RUNNIN.flac"
  std::span<const std::uint8_t> bytes;
};

// The archive's bytes into `out`; empty, or libzip's words where it
// fails, with `out` left empty.
std::string writeNewZip(const std::vector<NewZipMember>& members, std::vector<std::uint8_t>& out);

}  // namespace scorevue
