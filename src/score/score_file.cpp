// Block reads and seeks of the score file within its range.
#include "score/score_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <limits>

namespace scorevue {
namespace {

// Moves the descriptor to `offset`; false where it cannot (a pipe, or an
// offset beyond what the system takes).
bool seekTo(int fd, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

}  // namespace

ScoreFile::ScoreFile(int fd, std::uint64_t start, std::uint64_t size, std::size_t blockSize)
    : fd_(fd),
      rangeStart_(start),
      rangeSize_(size),
      blockSize_(blockSize),
      block_(new std::uint8_t[blockSize]),
      next_(block_.get()),
      filled_(block_.get()) {
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  // A whole file is read from where the descriptor stands, so that a pipe works.
  if (rangeStart_ != 0) drained_ = !seekTo(fd_, rangeStart_);
}

ScoreFile::~ScoreFile() { ::close(fd_); }

bool ScoreFile::refill() {
  blockStart_ = position();
  next_ = filled_ = block_.get();
  if (drained_ || blockStart_ >= rangeSize_) return false;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, rangeSize_ - blockStart_));
  ssize_t got;
  do {
    got = ::read(fd_, block_.get(), wanted);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {  // a read error ends the file like its end does
    drained_ = true;
    return false;
  }
  filled_ = block_.get() + got;
  return true;
}

void ScoreFile::seek(std::uint64_t offset) {
  atEnd_ = false;
  const std::uint64_t blockEnd = blockStart_ + static_cast<std::uint64_t>(filled_ - block_.get());
  if (offset >= blockStart_ && offset <= blockEnd) {
    next_ = block_.get() + (offset - blockStart_);
    return;
  }
  const bool pastTheRange = offset >= rangeSize_ || offset > kToTheEnd - rangeStart_;
  if (!pastTheRange && seekTo(fd_, rangeStart_ + offset)) {
    next_ = filled_ = block_.get();
    blockStart_ = offset;
    drained_ = false;
    return;
  }
  // A descriptor that cannot seek (a pipe, say) still reaches a later offset
  // by reading up to it; the offsets before the block are gone for good.
  if (!pastTheRange && offset > blockEnd && !drained_) {
    next_ = filled_;
    while (refill()) {
      const std::uint64_t end = blockStart_ + static_cast<std::uint64_t>(filled_ - block_.get());
      if (offset <= end) {
        next_ = block_.get() + (offset - blockStart_);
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
