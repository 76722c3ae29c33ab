// Reading a subject's bytes by offset, from memory, or once as a stream.
#include "subjects/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "subjects/file_kind.h"

namespace scorevue {
namespace {

// Reads up to `size` bytes, fewer only at the end or on an error.
std::size_t readFully(int fd, std::uint8_t* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, into + done, size - done);
    // A signal may interrupt the read before any byte arrives; that is no end of input, so it is
    // tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// All or nothing, unlike readFully: an end of file before `into` is full is a failure. Since pread
// leaves the descriptor's own position alone, sources sharing one descriptor don't disturb each
// other's reads.
bool preadFully(int fd, std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    // off_t is signed, so a larger offset would turn negative in the cast below.
    if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    const ssize_t got = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

// Runs when the last copy of the source goes; memory sources keep fd at -1 and have nothing to
// close.
ByteSource::Shared::~Shared() {
  if (fd >= 0) ::close(fd);
}

ByteSource ByteSource::ofDescriptor(int fd) {
  ByteSource source;
  source.shared_ = std::make_shared<Shared>();
  source.shared_->fd = fd;
  struct stat info {};
  // When fstat fails, the descriptor is treated as a stream too.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    source.size_ = static_cast<std::uint64_t>(info.st_size);
    return source;
  }
  source.shared_->stream = true;
  source.shared_->streamStart.resize(kKindBytes);
  // The vector is first given room for kKindBytes, then cut to what arrived, so a shorter stream
  // leaves no padding zeros.
  source.shared_->streamStart.resize(readFully(fd, source.shared_->streamStart.data(), kKindBytes));
  return source;
}

ByteSource ByteSource::ofMemory(Bytes bytes) {
  ByteSource source;
  source.shared_ = std::make_shared<Shared>();
  // The size must be taken before the move below empties the pointer, which may not be null.
  source.size_ = bytes->size();
  source.shared_->memory = std::move(bytes);
  return source;
}

ByteSource ByteSource::range(std::uint64_t start, std::uint64_t size) const {
  ByteSource part = *this;
  if (shared_->stream) return part;
  // Clamping keeps a part inside its parent: of 100 bytes, range(90, 20) gives 10 bytes from 90,
  // and range(150, 20) an empty part at 100. Starts add up, so a part of a part still counts from
  // the whole file or memory.
  const std::uint64_t from = std::min(start, size_);
  part.start_ = start_ + from;
  part.size_ = std::min(size, size_ - from);
  return part;
}

bool ByteSource::readAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  // The offset is compared first, so that the subtraction cannot wrap below zero.
  if (shared_->stream || offset > size_ || into.size() > size_ - offset) return false;
  if (into.empty()) return true;  // an empty vector's data may be null, which memcpy may not take
  if (shared_->memory) {
    std::memcpy(into.data(), shared_->memory->data() + start_ + offset, into.size());
    return true;
  }
  return preadFully(shared_->fd, start_ + offset, into);
}

std::vector<std::uint8_t> ByteSource::firstBytes(std::size_t count) const {
  if (shared_->stream) {
    const std::vector<std::uint8_t>& read = shared_->streamStart;
    return {read.begin(), read.begin() + static_cast<std::ptrdiff_t>(std::min(count, read.size()))};
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_)));
  // A failed read yields no bytes at all, not a zero-filled buffer.
  if (!readAt(0, bytes)) bytes.clear();
  return bytes;
}

std::unique_ptr<ScoreFile> ByteSource::open(std::size_t blockSize) const {
  if (shared_->memory) return std::make_unique<ScoreFile>(shared_->memory, start_, size_, blockSize);
  // The reader gets a descriptor of its own, while Shared keeps the original. Duplicates share one
  // file position, which is why a stream's next reader goes on where the last stopped.
  const int fd = ::dup(shared_->fd);
  if (fd < 0) return nullptr;
  if (shared_->stream) {
    // The first reader gets the bytes read to tell what the stream is.
    std::vector<std::uint8_t> already = std::move(shared_->streamStart);
    // A moved-from vector's content is unspecified; clearing it ensures a later reader isn't given
    // these bytes again.
    shared_->streamStart.clear();
    return std::make_unique<ScoreFile>(fd, already, blockSize);
  }
  return std::make_unique<ScoreFile>(fd, start_, size_, blockSize);
}

std::optional<ByteSource> ByteSource::keptWhole(std::uint64_t most) const {
  if (!shared_->stream) return *this;
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(shared_->streamStart);
  std::uint8_t buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(shared_->fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    // Checked before appending, with the first bytes counted in; exactly `most` bytes still pass.
    if (bytes->size() + static_cast<std::size_t>(got) > most) {
      errno = EFBIG;
      return std::nullopt;
    }
    bytes->insert(bytes->end(), buffer, buffer + got);
  }
  // Copies of this source share the stream, now read to its end, so they must not offer its first
  // bytes again.
  shared_->streamStart.clear();
  return ofMemory(std::move(bytes));
}

}  // namespace scorevue
