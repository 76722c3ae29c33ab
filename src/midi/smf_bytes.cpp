// Giving a MIDI file's bytes in place or reading them by offset.
#include "midi/smf_bytes.h"

#include <algorithm>

namespace scorevue::midi {

// The reader and the failure flag sit behind shared pointers, so copies and ranges read through
// one function, and a failed read in one shows in failed() of them all.
SmfBytes::SmfBytes(std::size_t size, ReadAt read)
    : read_(std::make_shared<const ReadAt>(std::move(read))), failed_(std::make_shared<bool>(false)), size_(size) {}

std::span<const std::uint8_t> SmfBytes::get(std::size_t at, std::size_t count,
                                            std::vector<std::uint8_t>& buffer) const {
  if (at >= size_) return {};
  count = std::min(count, size_ - at);
  if (!read_) return whole_.subspan(at, count);
  // The span returned points into this buffer and holds only until the buffer is used again.
  buffer.resize(count);
  if (!(*read_)(offset_ + at, buffer)) {
    *failed_ = true;
    return {};
  }
  return buffer;
}

SmfBytes SmfBytes::range(std::size_t at, std::size_t size) const {
  SmfBytes part = *this;
  // Clamped first, so that size_ - from cannot wrap; a start past the end gives an empty range.
  const std::size_t from = std::min(at, size_);
  part.size_ = std::min(size, size_ - from);
  if (read_)
    part.offset_ = offset_ + from;
  else
    part.whole_ = whole_.subspan(from, part.size_);
  return part;
}

}  // namespace scorevue::midi
