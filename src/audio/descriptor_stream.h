// TagLib's view of an open file, read and written by position through its
// descriptor (which stays the caller's), keeping the first failure: TagLib
// itself passes over a failed write, so a full disk is caught here.
#pragma once

#include <taglib/tiostream.h>

#include <string>

namespace scorevue::audio {

class DescriptorStream final : public TagLib::IOStream {
 public:
  explicit DescriptorStream(int fd) : fd_(fd) {}

  // The system's words for the first failure, or empty.
  std::string error() const;

  TagLib::FileName name() const override { return ""; }
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector& data) override;
  void insert(const TagLib::ByteVector& data, unsigned long start = 0, unsigned long replace = 0) override;
  void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
  bool readOnly() const override { return false; }
  bool isOpen() const override { return fd_ >= 0; }
  void seek(long offset, Position p = Beginning) override;
  long tell() const override { return position_; }
  long length() override;
  void truncate(long length) override;

 private:
  // Whole reads and writes at an offset; false (the failure kept) when not.
  bool readAt(long offset, char* bytes, std::size_t size, std::size_t& got);
  bool writeAt(long offset, const char* bytes, std::size_t size);
  void fail(int error);

  int fd_;
  long position_ = 0;
  int error_ = 0;
};

}  // namespace scorevue::audio
