// A sound file's bytes: in an AtomicFile, or in an unnamed temporary file.
#include "audio/sound_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace scorevue::audio {
namespace {

constexpr std::size_t kCopyPiece = 64 * 1024;

std::string temporaryFolder() {
  // An empty TMPDIR counts as unset.
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file with no name in `folder`: O_TMPFILE, or, where the file system
// has none, a named one removed at once.
int unnamedFile(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These three errors are how a kernel or file system without O_TMPFILE answers. Any other, such
  // as a missing folder, is returned as it is, with errno left for the constructor to keep.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string pattern = folder + "/scoreplay.XXXXXX";
  // mkostemp writes the chosen name over the X's, so the unlink after it needs this same string.
  // The open descriptor keeps the file alive without its name.
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(pattern.c_str());
  return named;
}

}  // namespace

// With 100 bytes held, 30 bytes at 90 split into 10 that patch and 20 that append, making 120; 4
// bytes at 4 only patch, and the size stays.
bool AtomicFileBytes::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  // The part before the end overwrites, the rest appends.
  const std::size_t before =
      offset < size_ ? static_cast<std::size_t>(std::min<std::uint64_t>(size_ - offset, bytes.size())) : 0;
  if (before > 0 && file_.canPatch()) file_.patch(offset, bytes.first(before));
  file_.write(bytes.subspan(before));
  size_ += bytes.size() - before;
  return !file_.failed();
}

TemporaryBytes::TemporaryBytes() : fd_(unnamedFile(temporaryFolder())) {
  if (fd_ < 0) error_ = errno;
}

TemporaryBytes::~TemporaryBytes() {
  if (fd_ >= 0) ::close(fd_);
}

bool TemporaryBytes::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  // The first failure sticks: ok() is false from then on, and later reads, writes and copies are
  // refused.
  if (!ok()) return false;
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t done = ::pwrite(fd_, next, left, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      error_ = done < 0 ? errno : EIO;
      return false;
    }
    next += done;
    left -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  // Offset has moved to the end of what was written, so size_ grows only when that passes the old
  // end; filling in a header leaves it alone.
  if (offset > size_) size_ = offset;
  return true;
}

std::size_t TemporaryBytes::readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) {
  if (!ok()) return 0;
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t done = ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(offset + got));
    if (done < 0 && errno == EINTR) continue;
    // A failed read looks like the end of the file here: the count is short and error_ is not set.
    if (done <= 0) break;
    got += static_cast<std::size_t>(done);
  }
  return got;
}

std::string TemporaryBytes::error() const { return error_ != 0 ? std::strerror(error_) : std::string(); }

bool TemporaryBytes::copyTo(std::FILE* out) {
  if (!ok()) return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    error_ = errno;
    return false;
  }
  // Writes made through the descriptor that rewritableDescriptor() gives out do not pass through
  // writeAt, so size_ may be out of date; the file itself is asked.
  size_ = static_cast<std::uint64_t>(info.st_size);
  std::vector<std::uint8_t> piece(kCopyPiece);
  for (std::uint64_t at = 0; at < size_;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPiece, size_ - at));
    const std::size_t got = readAt(at, std::span(piece).first(want));
    // A short piece is fine, since the loop goes on from where it stopped; only an empty one
    // before size_ is a failure.
    if (got == 0) {
      error_ = errno != 0 ? errno : EIO;
      return false;
    }
    // Cleared so that an errno left by an earlier call is not reported for this write; if it is
    // still 0 after a failure, EIO stands in.
    errno = 0;
    if (std::fwrite(piece.data(), 1, got, out) != got) {
      error_ = errno != 0 ? errno : EIO;
      return false;
    }
    at += got;
  }
  errno = 0;
  // fwrite may only have filled the stream's buffer, so a full disk or closed pipe can first show
  // here.
  if (std::fflush(out) != 0) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

}  // namespace scorevue::audio
