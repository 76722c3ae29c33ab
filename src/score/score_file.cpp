// Block reads and seeks of the score within its range, from a file or memory.
#include "score/score_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <cstring>
#include <limits>

namespace scorevue {
namespace {

constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

}  // namespace

ScoreFile::ScoreFile(int fd, std::uint64_t start, std::uint64_t size, std::size_t blockSize)
    : ScoreFile(fd, std::span<const std::uint8_t>{}, blockSize) {
  rangeStart_ = start;
  rangeSize_ = size;
  // A whole file on a pipe is read from where the descriptor stands; a
  // range needs offsets.
  if (rangeStart_ != 0 && !byOffset_) drained_ = true;
}

ScoreFile::ScoreFile(int fd, std::span<const std::uint8_t> alreadyRead, std::size_t blockSize)
    : fd_(fd),
      rangeStart_(0),
      rangeSize_(kToTheEnd),
      blockSize_(std::max(blockSize, alreadyRead.size())),
      byOffset_(::lseek(fd, 0, SEEK_CUR) >= 0),
      block_(new std::uint8_t[blockSize_]),
      base_(block_.get()),
      next_(base_),
      filled_(base_) {
#ifdef POSIX_FADV_SEQUENTIAL
  if (byOffset_) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  if (!alreadyRead.empty()) {
    std::memcpy(block_.get(), alreadyRead.data(), alreadyRead.size());
    filled_ = base_ + alreadyRead.size();
  }
}

ScoreFile::ScoreFile(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t start, std::uint64_t size,
                     std::size_t blockSize)
    : memory_(std::move(bytes)), blockSize_(blockSize) {
  const std::uint64_t held = memory_->size();
  rangeStart_ = std::min(start, held);
  rangeSize_ = std::min(size, held - rangeStart_);
  base_ = next_ = filled_ = memory_->data() + rangeStart_;
}

ScoreFile::~ScoreFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The next block is the next `blockSize_` bytes of the range, where they lie.
bool ScoreFile::refillFromMemory() {
  blockStart_ = position();
  base_ = next_ = filled_ = memory_->data() + rangeStart_ + std::min(blockStart_, rangeSize_);
  if (drained_ || blockStart_ >= rangeSize_) return false;
  filled_ += std::min<std::uint64_t>(blockSize_, rangeSize_ - blockStart_);
  return true;
}

bool ScoreFile::refill() {
  if (memory_) return refillFromMemory();
  blockStart_ = position();
  next_ = filled_ = block_.get();
  if (drained_ || blockStart_ >= rangeSize_) return false;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, rangeSize_ - blockStart_));
  ssize_t got;
  if (byOffset_) {
    // By offset, so that descriptors that share one open file do not move
    // each other's position.
    if (rangeStart_ > kLargestOffset || blockStart_ > kLargestOffset - rangeStart_) {
      drained_ = true;
      return false;
    }
    const auto offset = static_cast<off_t>(rangeStart_ + blockStart_);
    do {
      got = ::pread(fd_, block_.get(), wanted, offset);
    } while (got < 0 && errno == EINTR);
  } else {
    do {
      got = ::read(fd_, block_.get(), wanted);
    } while (got < 0 && errno == EINTR);
  }
  if (got <= 0) {  // a read error ends the file like its end does
    drained_ = true;
    return false;
  }
  filled_ = block_.get() + got;
  return true;
}

void ScoreFile::seek(std::uint64_t offset) {
  atEnd_ = false;
  const std::uint64_t blockEnd = blockStart_ + static_cast<std::uint64_t>(filled_ - base_);
  if (offset >= blockStart_ && offset <= blockEnd) {
    next_ = base_ + (offset - blockStart_);
    return;
  }
  const bool pastTheRange = offset >= rangeSize_ || offset > kToTheEnd - rangeStart_;
  if (memory_ || (byOffset_ && !pastTheRange)) {
    // The next read starts a block at the offset.
    blockStart_ = offset;
    base_ = next_ = filled_ = memory_ ? memory_->data() + rangeStart_ + std::min(offset, rangeSize_) : block_.get();
    drained_ = false;
    return;
  }
  // A descriptor that cannot seek (a pipe, say) still reaches a later offset
  // by reading up to it; the offsets before the block are gone for good.
  if (!pastTheRange && offset > blockEnd && !drained_) {
    next_ = filled_;
    while (refill()) {
      const std::uint64_t end = blockStart_ + static_cast<std::uint64_t>(filled_ - base_);
      if (offset <= end) {
        next_ = base_ + (offset - blockStart_);
        return;
      }
      next_ = filled_;
    }
  }
  // Nothing can be read at the wanted offset.
  next_ = filled_ = block_.get();
  blockStart_ = offset;
  drained_ = true;
}

}  // namespace scorevue
