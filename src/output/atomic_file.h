// An output file that appears whole or not at all: the bytes go to a
// hidden temporary file beside it (".NAME.XXXXXX"), renamed into place
// once every byte is written and the file closed. On any failure, or when
// the object is dropped before commit(), the temporary file is removed; so
// it is when an interrupt, hang-up or termination ends the process.
// A device or FIFO that exists already (/dev/null, /dev/full) is written
// in place: nothing can be made beside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scorevue {

class AtomicFile {
 public:
  enum class Replace { Never, Allowed };

  // Opens the temporary file, or the device itself. failed() tells whether
  // it could be; error() says why.
  AtomicFile(std::string path, Replace replace);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // Appends bytes (buffered). A failure is kept: later writes do nothing.
  void write(std::span<const std::uint8_t> bytes);
  // Whether bytes already written can be overwritten: a regular file, not a device.
  bool canPatch() const { return !direct_; }
  // Overwrites bytes already written, `offset` from the first one.
  void patch(std::uint64_t offset, std::span<const std::uint8_t> bytes);

  // Writes what is buffered and hands over the temporary file's descriptor
  // (open for reading and writing), for a library that rewrites the file in
  // place before commit() (tags); nothing is written through this object
  // afterwards. -1 for a device, or after a failure.
  int rewritableDescriptor();

  // Writes what is buffered, closes the file and puts it in place. True
  // when it is there; else nothing is left behind and error() says why.
  bool commit();
  // Removes the temporary file: nothing is written.
  void abandon();

  bool failed() const { return error_ != 0 || replaceRefused_; }
  // The system's message for the first failure ("No space left on device"),
  // or "File exists" when the output appeared meanwhile and may not be replaced.
  std::string error() const;

 private:
  bool flush();
  void fail(int error);

  std::string path_;
  std::string temporary_;  // empty when the output is written in place
  int leftover_ = -1;      // its slot among the files a fatal signal removes
  Replace replace_;
  int fd_ = -1;
  bool direct_ = false;
  bool replaceRefused_ = false;
  int error_ = 0;
  std::uint64_t written_ = 0;  // bytes that left the buffer
  std::vector<std::uint8_t> buffer_;
};

}  // namespace scorevue
