// Inflating a raw DEFLATE stream, for the project's own ZIP reader: the
// WebAssembly module asks its host (the page's worker, or node) to do it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scorevue {

// The inflated bytes, at most `most` of them (more are cut off); or why
// the data could not be inflated (`error` not empty). `size` is the
// length the archive states.
struct Inflated {
  std::vector<std::uint8_t> bytes;
  std::string error;
};
Inflated inflateRaw(std::span<const std::uint8_t> compressed, std::uint64_t size, std::size_t most);

}  // namespace scorevue
