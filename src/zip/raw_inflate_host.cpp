// Inflating through the host: the module's JavaScript side calls
// Module.inflateRaw(compressed, size), which the page's worker or a node
// script sets (raw DEFLATE in, the bytes out), before a PK3 is opened.
#include <emscripten.h>

#include "zip/raw_inflate.h"

namespace scorevue {
namespace {

// The inflated length (copied into `out` up to `capacity`; `size` is the
// length the archive states, for the host's buffer), -1 where the
// host's inflater threw, -2 where the host set none.
// clang-format off
EM_JS(int, scorevue_host_inflate, (const std::uint8_t* compressed, std::size_t compressedSize, double size, std::uint8_t* out,
                                   std::size_t capacity), {
  if (typeof Module["inflateRaw"] !== "function") return -2;
  let inflated;
  try {
    inflated = Module["inflateRaw"](HEAPU8.slice(compressed, compressed + compressedSize), size);
  } catch (error) {
    return -1;
  }
  if (!(inflated instanceof Uint8Array)) inflated = new Uint8Array(inflated);
  HEAPU8.set(inflated.subarray(0, Math.min(inflated.length, capacity)), out);
  return Math.min(inflated.length, 0x7fffffff);
});
// clang-format on

}  // namespace

Inflated inflateRaw(std::span<const std::uint8_t> compressed, std::uint64_t size, std::size_t most) {
  Inflated result;
  result.bytes.resize(most);
  const int got =
      scorevue_host_inflate(compressed.data(), compressed.size(), static_cast<double>(size), result.bytes.data(), most);
  if (got == -2) {
    result.bytes.clear();
    result.error = "cannot be inflated: the host gave the module no inflater";
  } else if (got < 0) {
    result.bytes.clear();
    result.error = "damaged: its compressed data is not valid";
  } else {
    result.bytes.resize(std::min(result.bytes.size(), static_cast<std::size_t>(got)));
  }
  return result;
}

}  // namespace scorevue
