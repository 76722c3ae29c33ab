// Block writes of the buffered listing to a descriptor, a stream, a string,
// a list of blocks or nowhere.
#include "text/output_buffer.h"

#include <unistd.h>
#include <cerrno>

namespace scorevue {
namespace {
// Collects text in one fixed block and hands it on when the block fills, on flush() or at
// destruction. The constructors differ only in which target they set, and deliver() picks the one
// that is set. A failure sticks: from then on deliver() drops whatever it is given.
constexpr int kNoDescriptor = -1;
}

// cursor_ and end_ are computed from storage_, so storage_ must stay declared before them in the
// class.
OutputBuffer::OutputBuffer(int fd, std::string* capture)
    : fd_(fd),
      capture_(capture),
      storage_(new char[kCapacity]),
      cursor_(storage_.get()),
      end_(storage_.get() + kCapacity) {}

OutputBuffer::OutputBuffer(int fd) : OutputBuffer(fd, nullptr) {}
OutputBuffer::OutputBuffer(std::string& capture) : OutputBuffer(kNoDescriptor, &capture) {}
OutputBuffer::OutputBuffer(std::vector<std::string>& blocks) : OutputBuffer(kNoDescriptor, nullptr) {
  blocks_ = &blocks;
}
OutputBuffer::OutputBuffer(std::FILE* stream) : OutputBuffer(kNoDescriptor, nullptr) { stream_ = stream; }
OutputBuffer OutputBuffer::discarding() { return OutputBuffer(kNoDescriptor, nullptr); }

OutputBuffer::~OutputBuffer() {
  // A moved-from buffer has no storage left and must not write the text its successor now holds.
  if (storage_) flush();
}

bool OutputBuffer::flush() {
  char* begin = storage_.get();
  deliver(begin, static_cast<std::size_t>(cursor_ - begin));
  // The cursor goes back even after a failure, so claim() still finds room.
  cursor_ = begin;
  return !failed_;
}

void OutputBuffer::deliver(const char* data, std::size_t size) {
  if (failed_ || size == 0) return;
  if (capture_ != nullptr) {
    capture_->append(data, size);
    return;
  }
  if (blocks_ != nullptr) {
    blocks_->emplace_back(data, size);
    return;
  }
  if (stream_ != nullptr) {
    failed_ = std::fwrite(data, 1, size, stream_) != size;
    return;
  }
  if (fd_ == kNoDescriptor) return;
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    // Zero counts as failure too, otherwise the loop could spin without progress.
    if (written <= 0) {
      failed_ = true;
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace scorevue
