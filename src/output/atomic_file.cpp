// Writing an output through a temporary file and a rename.
#include "output/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "output/leftovers.h"
#include "output/system_steps.h"

namespace scorevue {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// The temporary file's name: ".NAME." and six random letters and digits,
// in the output's folder.
constexpr std::size_t kRandomPlaces = 6;
constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names tried before giving up, each found taken.
constexpr int kNameTries = 100;

std::string temporaryPattern(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + "." + std::string(kRandomPlaces, 'X');
}

// New random places at the end of the name, in place.
void drawName(std::string& name) {
  std::array<std::uint8_t, kRandomPlaces> draw{};
  if (!drawRandom(draw)) {
    // No random source: the clock's nanoseconds and the process, stirred.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
                        static_cast<std::uint64_t>(now.tv_sec) * 0x9E3779B97F4A7C15u;
    for (std::uint8_t& byte : draw) {
      mix = mix * 6364136223846793005u + 1442695040888963407u;
      byte = static_cast<std::uint8_t>(mix >> 56);
    }
  }
  for (std::size_t i = 0; i < kRandomPlaces; ++i)
    name[name.size() - kRandomPlaces + i] = kNameLetters[draw[i] % kNameLetters.size()];
}

// Whether the path is something that exists and is written in place.
bool isDevice(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, bytes, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

bool patchAll(int fd, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (done == 0) {
      errno = EIO;
      return false;
    }
    bytes += done;
    size -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

}  // namespace

AtomicFile::AtomicFile(std::string path, Replace replace) : path_(std::move(path)), replace_(replace) {
  buffer_.reserve(kBufferSize);
  if (isDevice(path_)) {
    direct_ = true;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) fail(errno);
    return;
  }
  // The name is among the files a fatal signal removes before the file is
  // made, so that no instant leaves one behind. A name found taken is
  // forgotten before another is drawn. Made as an ordinary new file is:
  // 0666 less the umask.
  temporary_ = temporaryPattern(path_);
  int error = EEXIST;
  for (int tries = 0; tries < kNameTries && error == EEXIST; ++tries) {
    drawName(temporary_);
    leftover_ = leftovers::remember(temporary_.c_str());
    fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ >= 0) return;
    error = errno;
    leftovers::forget(leftover_);
    leftover_ = -1;
  }
  temporary_.clear();
  fail(error);
}

AtomicFile::~AtomicFile() { abandon(); }

void AtomicFile::fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool AtomicFile::flush() {
  if (error_ != 0) return false;
  if (!buffer_.empty() && !writeAll(fd_, buffer_.data(), buffer_.size())) {
    fail(errno);
    return false;
  }
  written_ += buffer_.size();
  buffer_.clear();
  return true;
}

void AtomicFile::write(std::span<const std::uint8_t> bytes) {
  if (error_ != 0) return;
  if (buffer_.size() + bytes.size() > kBufferSize && !flush()) return;
  if (bytes.size() >= kBufferSize) {
    if (!writeAll(fd_, bytes.data(), bytes.size())) return fail(errno);
    written_ += bytes.size();
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void AtomicFile::patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (error_ != 0) return;
  if (direct_) return fail(ESPIPE);
  // Within the buffer, the bytes are changed there; else in the file.
  if (offset >= written_) {
    const std::uint64_t at = offset - written_;
    if (at + bytes.size() <= buffer_.size()) {
      std::memcpy(buffer_.data() + at, bytes.data(), bytes.size());
      return;
    }
  }
  if (!flush()) return;
  if (!patchAll(fd_, offset, bytes.data(), bytes.size())) fail(errno);
}

int AtomicFile::rewritableDescriptor() {
  if (fd_ < 0 || direct_ || !flush()) return -1;
  return fd_;
}

bool AtomicFile::commit() {
  if (fd_ < 0) {
    abandon();
    return false;
  }
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  if (error_ != 0 || direct_) {
    abandon();
    return error_ == 0;
  }
  const bool placed = placeFile(temporary_.c_str(), path_.c_str(), replace_ == Replace::Allowed);
  if (!placed && replace_ == Replace::Never && errno == EEXIST) replaceRefused_ = true;
  if (!placed) {
    if (!replaceRefused_) fail(errno);
    abandon();
    return false;
  }
  leftovers::forget(leftover_);
  leftover_ = -1;
  temporary_.clear();
  return true;
}

void AtomicFile::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    leftovers::forget(leftover_);
    leftover_ = -1;
    temporary_.clear();
  }
  buffer_.clear();
}

std::string AtomicFile::error() const {
  if (replaceRefused_) return std::strerror(EEXIST);
  return error_ != 0 ? std::strerror(error_) : std::string();
}

}  // namespace scorevue
