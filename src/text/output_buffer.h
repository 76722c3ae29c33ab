// One buffer that all standard-output text of a run goes through, written
// out in large blocks. A failed write is remembered, and later text is dropped.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scorevue {

class OutputBuffer {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  // Writes to a file descriptor.
  explicit OutputBuffer(int fd);
  // Appends to a string (for tests).
  explicit OutputBuffer(std::string& capture);
  // Appends each block written out to a list: a long text is copied once
  // a block, not again each time one string outgrows its room.
  explicit OutputBuffer(std::vector<std::string>& blocks);
  // Writes to a stdio stream (a run in the process, handed its streams).
  explicit OutputBuffer(std::FILE* stream);
  // Keeps nothing (for the fuzzer).
  static OutputBuffer discarding();

  OutputBuffer(OutputBuffer&&) = default;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  ~OutputBuffer();

  // Room for `size` bytes at the cursor, or null when `size` exceeds the
  // whole buffer. Write there, then hand the end back to commit().
  char* claim(std::size_t size) {
    if (static_cast<std::size_t>(end_ - cursor_) < size) {
      flush();
      if (kCapacity < size) return nullptr;
    }
    return cursor_;
  }
  void commit(char* end) { cursor_ = end; }

  void append(std::string_view text) {
    if (char* at = claim(text.size())) {
      std::memcpy(at, text.data(), text.size());
      commit(at + text.size());
    } else {
      deliver(text.data(), text.size());
    }
  }

  // Writes out what is buffered. False once any write has failed.
  bool flush();
  bool failed() const { return failed_; }

 private:
  OutputBuffer(int fd, std::string* capture);
  void deliver(const char* data, std::size_t size);

  int fd_;
  std::string* capture_;
  std::vector<std::string>* blocks_ = nullptr;
  std::FILE* stream_ = nullptr;
  bool failed_ = false;
  std::unique_ptr<char[]> storage_;
  char* cursor_;
  char* end_;
};

}  // namespace scorevue
