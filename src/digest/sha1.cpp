// SHA-1: 512-bit blocks, big-endian words, the message's length in bits
// after a one bit and zero padding.
#include "digest/sha1.h"

#include <bit>
#include <cstring>

namespace scorevue {
namespace {

// Hashes a message that arrives in pieces of any size. add() first completes a partly filled
// pending_ block, then hashes whole blocks straight from the caller's memory and keeps the
// remainder for the next call. finish() sends the padding through add() as well, which leaves no
// partial block, and then writes the state words out with the high byte first.
constexpr std::array<std::uint32_t, 5> kInitial = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

std::uint32_t bigEndianWord(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

Sha1::Sha1() : state_(kInitial) {}

void Sha1::block(const std::uint8_t* bytes) {
  std::array<std::uint32_t, 80> w{};
  for (std::size_t i = 0; i < 16; ++i) w[i] = bigEndianWord(bytes + 4 * i);
  for (std::size_t i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (std::size_t i = 0; i < 80; ++i) {
    std::uint32_t f = 0, k = 0;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
  // Adding the old state back, modulo 2^32, chains this block to all those before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

void Sha1::add(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;  // an empty span may have no data to copy from
  length_ += bytes.size();
  std::size_t at = 0;
  if (pendingSize_ > 0) {
    const std::size_t taken = std::min(bytes.size(), pending_.size() - pendingSize_);
    std::memcpy(pending_.data() + pendingSize_, bytes.data(), taken);
    pendingSize_ += taken;
    at = taken;
    // Until the block is full its bytes must stay in pending_; going on would hash it too early.
    if (pendingSize_ < pending_.size()) return;
    block(pending_.data());
    pendingSize_ = 0;
  }
  // The subtraction can't wrap, because at never passes bytes.size().
  for (; bytes.size() - at >= 64; at += 64) block(bytes.data() + at);
  std::memcpy(pending_.data(), bytes.data() + at, bytes.size() - at);
  pendingSize_ = bytes.size() - at;
}

Sha1::Digest Sha1::finish() {
  // Taken before the padding is added, since add() raises length_ for those bytes too.
  const std::uint64_t bits = length_ * 8;
  // A one bit, zeros up to 56 bytes into a block, the length in 8 bytes.
  std::array<std::uint8_t, 72> tail{};
  tail[0] = 0x80;
  // Where the length goes in tail, counting the 0x80 byte. With 10 bytes pending this is 46, and
  // 54 bytes complete one block. With 60 pending the length no longer fits, so it is 60, and 68
  // bytes complete two. The largest case, 56 pending, gives 64 and uses all 72 bytes of tail.
  const std::size_t zeros = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
  for (std::size_t i = 0; i < 8; ++i) tail[zeros + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  add(std::span(tail.data(), zeros + 8));
  Digest digest{};
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  return digest;
}

std::string hexText(const Sha1::Digest& digest) {
  constexpr const char* kDigits = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

std::string sha1Hex(std::span<const std::uint8_t> bytes) {
  Sha1 sha;
  sha.add(bytes);
  return hexText(sha.finish());
}

}  // namespace scorevue
