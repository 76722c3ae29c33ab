// Where a sound file's bytes go. libsndfile writes a file front to back and
// then seeks back to fill in the header's lengths, so the bytes are taken
// at an offset: at the end they are appended, before it they overwrite.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "output/atomic_file.h"

namespace scorevue::audio {

class SoundBytes {
 public:
  virtual ~SoundBytes() = default;
  // Puts bytes at `offset` (at most size()); false on a failure, which
  // error() then words.
  virtual bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // How many bytes there are.
  virtual std::uint64_t size() const = 0;
  // Reads bytes back from `offset`; how many it could (none when the bytes
  // cannot be read back).
  virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) = 0;
  // The system's words for the first failure, or empty.
  virtual std::string error() const = 0;
  // Once every byte is written: the file's descriptor, for a library that
  // rewrites the file in place (tags); nothing more is written through
  // this object. -1 where there is no such file (a device).
  virtual int rewritableDescriptor() = 0;
};

// The bytes of an AtomicFile. On a device that cannot be overwritten
// (/dev/null) the header's lengths are dropped; its failures are the file's.
// The caller commits or abandons the file.
class AtomicFileBytes final : public SoundBytes {
 public:
  explicit AtomicFileBytes(AtomicFile& file) : file_(file) {}
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  std::uint64_t size() const override { return size_; }
  std::size_t readAt(std::uint64_t, std::span<std::uint8_t>) override { return 0; }
  std::string error() const override { return file_.error(); }
  int rewritableDescriptor() override { return file_.rewritableDescriptor(); }

 private:
  AtomicFile& file_;
  std::uint64_t size_ = 0;
};

// The bytes in an unnamed temporary file in $TMPDIR (or /tmp), gone when
// closed: for a sound written to standard output, which may be a pipe.
class TemporaryBytes final : public SoundBytes {
 public:
  TemporaryBytes();
  ~TemporaryBytes() override;
  TemporaryBytes(const TemporaryBytes&) = delete;
  TemporaryBytes& operator=(const TemporaryBytes&) = delete;

  // Whether the file could be made; error() says why not.
  bool ok() const { return fd_ >= 0 && error_ == 0; }
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  std::uint64_t size() const override { return size_; }
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) override;
  std::string error() const override;
  int rewritableDescriptor() override { return ok() ? fd_ : -1; }

  // Copies every byte to `out`, in pieces, and flushes it (as many as the
  // file holds, also after a rewrite). False on a
  // failure, which error() then words.
  bool copyTo(std::FILE* out);

 private:
  int fd_ = -1;
  int error_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace scorevue::audio
