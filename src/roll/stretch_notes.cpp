// A stretch decoded and followed from its point: from the score's file, or
// from its bytes put in a file of their own in memory.
#include "roll/stretch_notes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "score/event_decoder.h"
#include "score/score_file.h"
#include "text/output_buffer.h"

namespace scorevue {
namespace {

// Most stretches in one read, and small enough to come from the heap.
constexpr std::size_t kReadBlock = 64 * 1024;

// A descriptor that reads the bytes from its start, or -1.
int descriptorOf(const std::vector<std::uint8_t>& bytes) {
  int fd = ::memfd_create("scoreroll-stretch", MFD_CLOEXEC);
  if (fd < 0) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return -1;
    fd = ::dup(::fileno(file));
    std::fclose(file);
    if (fd < 0) return -1;
  }
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ::close(fd), -1;
    written += static_cast<std::size_t>(n);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) return ::close(fd), -1;
  return fd;
}

// Writes each note shown.
struct NoteWriter {
  OutputBuffer& out;
  const RollExtent& extent;
  const NoteRects& rects;
  void note(const FollowedNote& n) {
    if (extent.shows(n)) rects.write(out, n);
  }
};

}  // namespace

void stretchNotes(ScoreFile& file, std::uint64_t offset, const FollowPoint& from, bool last, std::uint16_t channels,
                  const RollExtent& extent, const NoteRects& rects, OutputBuffer& out) {
  EventDecoder decoder(file, offset);
  NoteWriter writer{out, extent, rects};
  const auto follower = std::make_unique<NoteFollower<NoteWriter>>(writer, channels, from);
  decoder.decode(*follower);
  if (last) follower->finish();
}

void stretchNotes(const std::vector<std::uint8_t>& bytes, const FollowPoint& from, bool last, std::uint16_t channels,
                  const RollExtent& extent, const NoteRects& rects, std::string& text) {
  const int fd = descriptorOf(bytes);
  if (fd < 0) return;
  ScoreFile file(fd, kReadBlock);
  OutputBuffer out(text);
  stretchNotes(file, 0, from, last, channels, extent, rects, out);
}

}  // namespace scorevue
