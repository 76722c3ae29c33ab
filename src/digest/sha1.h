// SHA-1 (FIPS 180-4), for naming content: the music lumps a source port
// recognises by the digest of their bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace scorevue {

class Sha1 {
 public:
  using Digest = std::array<std::uint8_t, 20>;

  Sha1();
  // More of the message; any number of calls, of any sizes.
  void add(std::span<const std::uint8_t> bytes);
  // The digest of everything added. The object is spent afterwards.
  Digest finish();

 private:
  void block(const std::uint8_t* bytes);

  std::array<std::uint32_t, 5> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t length_ = 0;  // bytes added
};

// The digest of the bytes, as 40 lower-case hexadecimal digits.
std::string sha1Hex(std::span<const std::uint8_t> bytes);
std::string hexText(const Sha1::Digest& digest);

}  // namespace scorevue
