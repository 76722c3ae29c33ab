// Output paths and the refusals that protect inputs and existing files.
#include "cli/common/output_paths.h"

#include "cli/common/output_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <span>

namespace scorevue {

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

std::optional<FileIdentity> inputIdentity(const std::string& argument) {
  if (argument == "-") {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
  }
  std::string name = argument;
  while (true) {
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return FileIdentity{info.st_dev, info.st_ino};
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    name.resize(colon);
  }
}

bool unfitForFile(const std::string& name) {
  return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos;
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string refusal(const std::string& output, const std::optional<FileIdentity>& input, bool force) {
  struct stat info {};
  if (::stat(output.c_str(), &info) != 0) return {};
  if (input && *input == FileIdentity{info.st_dev, info.st_ino}) return output + " is the input";
  // A device is written in place, as the user asks.
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return {};
  if (const std::optional<FileKind> archive = archiveAt(output)) return archiveRefusal(output, *archive);
  if (!force && !S_ISDIR(info.st_mode)) return output + " exists (use --force to overwrite it)";
  return {};
}

std::optional<FileKind> archiveAt(const std::string& path) {
  struct stat info {};
  // Only a regular file is opened: a FIFO would wait for a writer.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::uint8_t first[kKindBytes] = {};
  const ssize_t got = ::pread(fd, first, sizeof first, 0);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  const FileKind kind = fileKindOf(std::span<const std::uint8_t>(first, static_cast<std::size_t>(got)));
  if (!isArchive(kind)) return std::nullopt;
  return kind;
}

std::string archiveRefusal(const std::string& path, FileKind kind) {
  return path + " is a " + std::string(fileKindName(kind)) + " archive, which a score never replaces (--force or not)";
}

OutputPlace outputPlace(const std::optional<std::string>& output, bool oneNamedScore, std::size_t scores,
                        bool writtenExtension, std::string_view writes, bool isAnInput) {
  OutputPlace place;
  if (!output) return place;
  const std::string& path = *output;
  // Standard output takes one score; for several, each output says so.
  if (path == kStandardOutputName) {
    place.toFile = oneNamedScore;
    (place.toFile ? place.file : place.folder) = path;
    return place;
  }
  // The input named as the output is refused as such, whatever its name.
  if (isAnInput) {
    place.toFile = true;
    place.file = path;
    return place;
  }
  if (path.back() == '/' || isFolder(path)) {
    place.folder = path;
    return place;
  }
  if (const std::optional<FileKind> archive = archiveAt(path)) {
    place.refusal = archiveRefusal(path, *archive);
    return place;
  }
  // ARCHIVE:MEMBER, as FILE arguments name members: of an archive there, or
  // of one by its extension's look ("m4.pk3:D_RUNNIN").
  if (const std::size_t colon = path.rfind(':'); colon != std::string::npos) {
    const std::string container = path.substr(0, colon);
    if (const std::optional<FileKind> archive = archiveAt(container)) {
      place.refusal = "-o " + path + " names a member of " + container + ", a " + std::string(fileKindName(*archive)) +
                      " archive, which this tool does not write into";
      return place;
    }
    if (lowerExtension(path).find(':') != std::string::npos) {
      place.usageError =
          "-o " + path + " names a member of " + container + ", which is no archive this tool writes into";
      return place;
    }
  }
  const std::string extension = lowerExtension(path);
  if (!extension.empty() && !writtenExtension) {
    place.usageError = "-o " + path + ": " + extension + " is none of the extensions written (" + std::string(writes) +
                       "); a folder's name may end in /";
    return place;
  }
  if (writtenExtension && scores > 1) {
    place.usageError = "-o " + path + " is one file, and " + std::to_string(scores) +
                       " scores are to be written: name a folder for them";
    return place;
  }
  place.toFile = writtenExtension || oneNamedScore;
  (place.toFile ? place.file : place.folder) = path;
  return place;
}

}  // namespace scorevue
