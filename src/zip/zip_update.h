// A ZIP (PK3) archive with members put in, made in memory through libzip:
// a member of the same path (any case) is replaced, any other added at the
// end, deflated; every other member is kept as it was, bytes and all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scorevue {

struct ZipMemberIn {
  std::string path;  // "music/D_RUNNIN.mus"
  std::span<const std::uint8_t> bytes;
};

// The new archive's bytes into `out`; libzip's words where it fails (the
// old bytes are no ZIP archive, or cannot be written anew), with `out` left empty.
std::string updateZip(std::span<const std::uint8_t> archive, const std::vector<ZipMemberIn>& members,
                      std::vector<std::uint8_t>& out);

}  // namespace scorevue
