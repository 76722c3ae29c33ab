// Output paths and the refusals that protect inputs and existing files.
#include "cli/common/output_paths.h"

#include "cli/common/output_plan.h"

#include <sys/stat.h>
#include <unistd.h>

namespace scorevue {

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
  if (!force && !S_ISDIR(info.st_mode)) return output + " exists (use --force to overwrite it)";
  return {};
}

OutputPlace outputPlace(const std::optional<std::string>& output, bool oneNamedScore) {
  OutputPlace place;
  const std::string& path = output.value_or(std::string());
  place.toFile = output && oneNamedScore && (path == kStandardOutputName || (path.back() != '/' && !isFolder(path)));
  (place.toFile ? place.file : place.folder) = path;
  return place;
}

}  // namespace scorevue
