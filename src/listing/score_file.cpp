// Block reads and seeks of the score file.
#include "listing/score_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace scorevue {

ScoreFile::ScoreFile(int fd, std::size_t blockSize)
    : fd_(fd),
      blockSize_(blockSize),
      block_(new std::uint8_t[blockSize]),
      next_(block_.get()),
      filled_(block_.get()) {
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

ScoreFile::~ScoreFile() { ::close(fd_); }

bool ScoreFile::refill() {
  blockStart_ = position();
  next_ = filled_ = block_.get();
  if (drained_) return false;
  ssize_t got;
  do {
    got = ::read(fd_, block_.get(), blockSize_);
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
  if (offset >= blockStart_ && offset <= blockStart_ + static_cast<std::uint64_t>(filled_ - block_.get())) {
    next_ = block_.get() + (offset - blockStart_);
    return;
  }
  next_ = filled_ = block_.get();
  blockStart_ = offset;
  // Not seekable (a pipe, say): nothing can be read at the wanted offset.
  drained_ = ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0;
}

}  // namespace scorevue
