// The opened score, read one byte at a time from large blocks. It may be a
// byte range of a larger file (a lump of an archive), read as if it were the
// whole file: offsets count from the range's start and the file ends at the
// range's end. The bytes come from a file descriptor or from memory (a
// member of a compressed archive, or standard input kept whole); memory is
// read in place, a block at a time, as a file would be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace scorevue {

// What a byte read past the end of the file gives.
inline constexpr int kEndOfFile = -1;

// The range of a whole file, however long.
inline constexpr std::uint64_t kToTheEnd = ~std::uint64_t{0};

class ScoreFile {
 public:
  static constexpr std::size_t kBlockSize = 128 * 1024;

  // Takes ownership of an open, readable descriptor. The block size is for
  // tests, which read in tiny blocks to cross block ends everywhere.
  explicit ScoreFile(int fd, std::size_t blockSize = kBlockSize) : ScoreFile(fd, 0, kToTheEnd, blockSize) {}
  // The `size` bytes from `start` (fewer where the file ends first).
  ScoreFile(int fd, std::uint64_t start, std::uint64_t size, std::size_t blockSize = kBlockSize);
  // A stream whose first bytes were read already (to tell what it holds),
  // read on from where the descriptor stands.
  ScoreFile(int fd, std::span<const std::uint8_t> alreadyRead, std::size_t blockSize = kBlockSize);
  // The `size` bytes from `start` of bytes in memory (fewer where they end first).
  ScoreFile(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t start = 0,
            std::uint64_t size = kToTheEnd, std::size_t blockSize = kBlockSize);
  ScoreFile(const ScoreFile&) = delete;
  ScoreFile& operator=(const ScoreFile&) = delete;
  ~ScoreFile();

  // The next byte as 0-255, or kEndOfFile, which also sets the end-of-file
  // indicator.
  int readByte() {
    if (next_ == filled_ && !refill()) {
      atEnd_ = true;
      return kEndOfFile;
    }
    return *next_++;
  }

  // The next `count` bytes when they are all in the block already, else null;
  // skip() then moves over as many of them as were used.
  const std::uint8_t* buffered(std::size_t count) const {
    return static_cast<std::size_t>(filled_ - next_) >= count ? next_ : nullptr;
  }
  void skip(std::size_t count) { next_ += count; }
  // How many bytes are in the block past the position.
  std::size_t available() const { return static_cast<std::size_t>(filled_ - next_); }

  bool atEnd() const { return atEnd_; }
  // The offset of the next byte to be read.
  std::uint64_t position() const { return blockStart_ + static_cast<std::uint64_t>(next_ - base_); }
  // Moves to an absolute offset and clears the end-of-file indicator. An
  // offset past the end is allowed; reading there gives kEndOfFile.
  void seek(std::uint64_t offset);

 private:
  bool refill();
  bool refillFromMemory();

  int fd_ = -1;  // -1 when the bytes are in memory
  std::shared_ptr<const std::vector<std::uint8_t>> memory_;
  std::uint64_t rangeStart_;
  std::uint64_t rangeSize_;
  std::size_t blockSize_;
  bool byOffset_ = false;  // a file that is read by offset, not a pipe
  bool atEnd_ = false;
  bool drained_ = false;                   // the last read found the end: none is tried again until a seek
  std::unique_ptr<std::uint8_t[]> block_;  // none when the bytes are in memory
  const std::uint8_t* base_;               // where the block's first byte is
  const std::uint8_t* next_;
  const std::uint8_t* filled_;
  std::uint64_t blockStart_ = 0;  // from the range's start
};

}  // namespace scorevue
