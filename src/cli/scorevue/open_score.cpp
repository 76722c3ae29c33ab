// Read-only opening of the score with a case-insensitive fallback lookup.
#include "cli/scorevue/open_score.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>

#include "ascii/ascii_case.h"

namespace scorevue {
namespace {

// Turns a typed name into a read-only descriptor through a series of attempts, each made only when
// the earlier ones failed. Every candidate goes through openReadable, so the same checks apply to
// all of them. The caller owns the descriptor returned.
constexpr int kNotOpened = -1;

int openReadable(const std::string& path) {
  if (path.empty()) return kNotOpened;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return kNotOpened;
  struct stat info {};
  // A read-only open succeeds on a directory, so the type is checked on the descriptor, which must
  // be closed before failing.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return kNotOpened;
  }
  return fd;
}

// The one entry of the directory that matches `name` ignoring case; none when
// there is no such entry or more than one.
std::optional<std::string> onlyCaseInsensitiveMatch(const std::string& directory, std::string_view name) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> match;
  bool ambiguous = false;
  while (const dirent* entry = ::readdir(listing)) {
    if (!equalIgnoringAsciiCase(entry->d_name, name)) continue;
    if (match) ambiguous = true;
    match = entry->d_name;
  }
  ::closedir(listing);
  if (ambiguous) return std::nullopt;
  return match;
}

}  // namespace

int openScore(const std::string& typedName, const std::string& upperName) {
  int fd = openReadable(typedName);
  if (fd == kNotOpened && upperName != typedName) fd = openReadable(upperName);
  if (fd != kNotOpened) return fd;

  const std::size_t slash = typedName.rfind('/');
  // The slash stays with the directory: "music/e1m1.mus" splits into "music/" and "e1m1.mus", so
  // the matched entry can simply be appended below.
  const std::string directory = slash == std::string::npos ? "." : typedName.substr(0, slash + 1);
  const std::string_view name = std::string_view(typedName).substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.empty() || name == "." || name == "..") return kNotOpened;
  const auto match = onlyCaseInsensitiveMatch(directory, name);
  if (!match) return kNotOpened;
  return openReadable(slash == std::string::npos ? *match : directory + *match);
}

}  // namespace scorevue
