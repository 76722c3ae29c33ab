// A small WAD writer for tests: the header, the lumps' bytes, then the
// directory (or the directory first, so that the last lump ends the file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scorevue::testing {

struct LumpBytes {
  std::string name;  // up to 8 bytes
  std::vector<std::uint8_t> bytes;
};

// Overwrites four bytes in place, lowest first, and never grows `out`, so the vector must already
// reach at + 4.
inline void putLittleEndian32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::vector<std::uint8_t> makeWad(const std::vector<LumpBytes>& lumps, bool directoryFirst = false) {
  std::vector<std::uint8_t> wad = {'P', 'W', 'A', 'D', 0, 0, 0, 0, 0, 0, 0, 0};
  putLittleEndian32(wad, 4, static_cast<std::uint32_t>(lumps.size()));
  const std::size_t dataSize = [&] {
    std::size_t size = 0;
    for (const auto& lump : lumps) size += lump.bytes.size();
    return size;
  }();
  // Lumps of 3 and 5 bytes put the directory at 20 and the data at 12; with the directory first,
  // it sits at 12 and the data starts at 44, after two 16-byte entries.
  const std::size_t directory = directoryFirst ? 12 : 12 + dataSize;
  std::size_t data = directoryFirst ? 12 + 16 * lumps.size() : 12;
  putLittleEndian32(wad, 8, static_cast<std::uint32_t>(directory));
  // Must come before the loop, which writes by index; the zeros it adds also pad names shorter
  // than 8 bytes.
  wad.resize(12 + dataSize + 16 * lumps.size());
  for (std::size_t i = 0; i < lumps.size(); ++i) {
    const std::size_t entry = directory + 16 * i;
    putLittleEndian32(wad, entry, static_cast<std::uint32_t>(data));
    putLittleEndian32(wad, entry + 4, static_cast<std::uint32_t>(lumps[i].bytes.size()));
    // A longer name is cut at 8 bytes, and one of exactly 8 has no terminating zero.
    for (std::size_t c = 0; c < 8 && c < lumps[i].name.size(); ++c)
      wad[entry + 8 + c] = static_cast<std::uint8_t>(lumps[i].name[c]);
    std::copy(lumps[i].bytes.begin(), lumps[i].bytes.end(), wad.begin() + static_cast<std::ptrdiff_t>(data));
    // An empty lump leaves the offset unchanged, so the next lump's entry gives the same position.
    data += lumps[i].bytes.size();
  }
  return wad;
}

}  // namespace scorevue::testing
