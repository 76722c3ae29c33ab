// A MIDI file's bytes, where they are: whole in memory and read in place,
// or read a range at a time by offset (a file), so that no more of a long
// file is held than the parts being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace scorevue::midi {

// Reads exactly `into.size()` bytes at `offset`; false where it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;

class SmfBytes {
 public:
  // Bytes in memory, which must outlive every reader of them.
  SmfBytes(std::span<const std::uint8_t> whole) : whole_(whole), size_(whole.size()) {}  // NOLINT: a span is bytes
  // `size` bytes read through `read`.
  SmfBytes(std::size_t size, ReadAt read);

  std::size_t size() const { return size_; }
  // Whether get() gives the bytes in place, never copying them.
  bool inMemory() const { return !read_; }
  // The `count` bytes at `at`, fewer where the bytes end: in place, or
  // read into `buffer`. Empty where they cannot be read, which failed()
  // then tells.
  std::span<const std::uint8_t> get(std::size_t at, std::size_t count, std::vector<std::uint8_t>& buffer) const;
  // The `size` bytes from `at` (fewer where the bytes end first).
  SmfBytes range(std::size_t at, std::size_t size) const;
  // Whether a read has failed.
  bool failed() const { return failed_ && *failed_; }

 private:
  std::span<const std::uint8_t> whole_;
  std::shared_ptr<const ReadAt> read_;
  std::shared_ptr<bool> failed_;
  std::size_t offset_ = 0;  // of this range, in what `read_` reads
  std::size_t size_;
};

}  // namespace scorevue::midi
