// Where a subject's bytes are: a range of a file read by offset, bytes in
// memory (a member of a compressed archive, or a pipe that holds an
// archive), or a stream that can be read once (a score on a pipe). Copies
// share the file and the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "score/score_file.h"

namespace scorevue {

class ByteSource {
 public:
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

  // Takes ownership of an open, readable descriptor. A regular file is read
  // by offset; anything else as a stream, whose first bytes are read now.
  static ByteSource ofDescriptor(int fd);
  static ByteSource ofMemory(Bytes bytes);

  // The `size` bytes from `start` of this source's range (fewer where it
  // ends first). A stream has no ranges: it stays whole.
  ByteSource range(std::uint64_t start, std::uint64_t size) const;

  // Whether the bytes can be read by offset, again and again.
  bool randomAccess() const { return !shared_->stream; }
  // The range's size; 0 for a stream.
  std::uint64_t size() const { return size_; }
  // Reads exactly `into.size()` bytes at `offset` of the range; false where
  // it holds fewer, and always for a stream.
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> into) const;
  // Up to `count` first bytes of the range (for a stream: of what was read).
  std::vector<std::uint8_t> firstBytes(std::size_t count) const;

  // The range as a score file; null when no descriptor is left for it. A
  // stream reads on from where its last reader stopped.
  std::unique_ptr<ScoreFile> open(std::size_t blockSize = ScoreFile::kBlockSize) const;
  // A stream read to its end into memory; a random-access source as it is.
  // None when the stream cannot be read, or holds more than `most` bytes
  // (errno EFBIG): a stream that never ends is not read until memory runs out.
  static constexpr std::uint64_t kMostKept = std::uint64_t{1} << 30;
  std::optional<ByteSource> keptWhole(std::uint64_t most = kMostKept) const;
  // Bytes in memory, none for a file or stream.
  const Bytes& memory() const { return shared_->memory; }
  // The descriptor of a file or stream, -1 for memory.
  int descriptor() const { return shared_->fd; }
  // The range's start within the whole file or memory.
  std::uint64_t start() const { return start_; }

 private:
  struct Shared {
    int fd = -1;
    Bytes memory;
    bool stream = false;
    std::vector<std::uint8_t> streamStart;  // what was read of a stream to tell what it is
    Shared() = default;
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared();
  };
  std::shared_ptr<Shared> shared_;
  std::uint64_t start_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace scorevue
