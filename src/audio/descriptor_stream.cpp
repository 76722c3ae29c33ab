// Reads, writes, inserts and removals by position on a descriptor.
#include "audio/descriptor_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace scorevue::audio {
namespace {

// Bytes moved at a time when the tail of the file shifts.
constexpr std::size_t kShiftPiece = 1 << 20;

}  // namespace

std::string DescriptorStream::error() const { return error_ != 0 ? std::strerror(error_) : std::string(); }

// Only the first failure is kept, so error() words the cause and not what followed from it. An
// error of 0 is stored as EIO, because 0 in error_ means that nothing has failed.
void DescriptorStream::fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

// A short read still returns true: got below size means the file ended there, and a caller that
// needs every byte must compare the two. Unlike writes, reads go on after an earlier failure.
bool DescriptorStream::readAt(long offset, char* bytes, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t done = ::pread(fd_, bytes + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      fail(errno);
      return false;
    }
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
  }
  return true;
}

bool DescriptorStream::writeAt(long offset, const char* bytes, std::size_t size) {
  if (error_ != 0) return false;
  std::size_t put = 0;
  while (put < size) {
    const ssize_t done = ::pwrite(fd_, bytes + put, size - put, static_cast<off_t>(offset) + static_cast<off_t>(put));
    if (done < 0 && errno == EINTR) continue;
    // A write of no bytes counts as a failure too, or the loop would never end.
    if (done <= 0) {
      fail(done < 0 ? errno : EIO);
      return false;
    }
    put += static_cast<std::size_t>(done);
  }
  return true;
}

TagLib::ByteVector DescriptorStream::readBlock(unsigned long length) {
  TagLib::ByteVector bytes(static_cast<unsigned int>(length), '\0');
  std::size_t got = 0;
  readAt(position_, bytes.data(), length, got);
  // Cut to what was read, so a block at the end of the file comes back shorter, or empty, and the
  // position moves by the same amount.
  bytes.resize(static_cast<unsigned int>(got));
  position_ += static_cast<long>(got);
  return bytes;
}

void DescriptorStream::writeBlock(const TagLib::ByteVector& data) {
  if (writeAt(position_, data.data(), data.size())) position_ += static_cast<long>(data.size());
}

// Replacing 20 bytes at 10 in a file of 100 puts tailStart at 30. With 50 new bytes shift is 30
// and the tail goes to 60, the file growing to 130; with 5 it is -15, the tail goes to 15 and the
// file is cut to 85.
void DescriptorStream::insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) {
  const long size = length();
  const auto at = static_cast<long>(start);
  const long tailStart = std::min(size, at + static_cast<long>(replace));
  const long shift = static_cast<long>(data.size()) - (tailStart - at);
  std::vector<char> piece(kShiftPiece);
  if (shift > 0) {
    // The tail moves up, its last piece first.
    for (long end = size; end > tailStart && error_ == 0;) {
      // Working back from the end, each write lands only on bytes already moved or past the old
      // end; from the front it would overwrite tail not yet read.
      const long from = std::max(tailStart, end - static_cast<long>(kShiftPiece));
      std::size_t got = 0;
      const auto want = static_cast<std::size_t>(end - from);
      // When readAt itself failed, its own error is already kept and EIO changes nothing.
      if (!readAt(from, piece.data(), want, got) || got != want) return fail(EIO);
      if (!writeAt(from + shift, piece.data(), want)) return;
      end = from;
    }
  } else if (shift < 0) {
    // The tail moves down, its first piece first; the file is cut after it.
    for (long from = tailStart; from < size && error_ == 0;) {
      const auto want = static_cast<std::size_t>(std::min<long>(size - from, static_cast<long>(kShiftPiece)));
      std::size_t got = 0;
      if (!readAt(from, piece.data(), want, got) || got != want) return fail(EIO);
      if (!writeAt(from + shift, piece.data(), want)) return;
      from += static_cast<long>(want);
    }
    truncate(size + shift);
  }
  // The data goes in last, once the tail it may overlap has been moved away.
  if (writeAt(at, data.data(), data.size())) position_ = at + static_cast<long>(data.size());
}

void DescriptorStream::removeBlock(unsigned long start, unsigned long length) {
  // With no data the shift is minus the removed length, so the tail closes the gap and the
  // position ends at start.
  insert(TagLib::ByteVector(), start, length);
}

void DescriptorStream::seek(long offset, Position p) {
  long base = 0;
  if (p == Current) base = position_;
  if (p == End) base = length();
  // Stops at 0 but has no upper limit: a position past the end is allowed.
  position_ = std::max(0L, base + offset);
}

long DescriptorStream::length() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    fail(errno);
    return 0;
  }
  return static_cast<long>(info.st_size);
}

void DescriptorStream::truncate(long length) {
  // After any failure the file keeps its length, so a half-moved tail is not cut off.
  if (error_ == 0 && ::ftruncate(fd_, static_cast<off_t>(length)) != 0) fail(errno);
}

}  // namespace scorevue::audio
