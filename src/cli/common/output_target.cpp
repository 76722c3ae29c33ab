// Writing an item's bytes to its file or to standard output.
#include "cli/common/output_target.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/common/gnu_tool.h"
#include "cli/common/output_plan.h"

namespace scorevue {

OutputTarget::OutputTarget(const std::string& output, bool force, std::FILE* out) : output_(output), out_(out) {
  if (output != kStandardOutputName)
    file_.emplace(output, force ? AtomicFile::Replace::Allowed : AtomicFile::Replace::Never);
}

void OutputTarget::write(std::span<const std::uint8_t> bytes) {
  if (file_) return file_->write(bytes);
  if (streamError_ != 0 || bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) streamError_ = errno != 0 ? errno : EIO;
}

void OutputTarget::patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (file_) file_->patch(offset, bytes);
}

bool OutputTarget::commit() {
  if (file_) return file_->commit();
  errno = 0;
  if (streamError_ == 0 && std::fflush(out_) != 0) streamError_ = errno != 0 ? errno : EIO;
  return streamError_ == 0;
}

void OutputTarget::abandon() {
  if (file_) file_->abandon();
}

std::string OutputTarget::error() const {
  if (file_) return file_->error();
  return streamError_ != 0 ? std::strerror(streamError_) : std::string();
}

std::string OutputTarget::failure() const { return "cannot write " + shownOutput(output_) + ": " + error(); }

bool refuseTerminal(std::FILE* err, std::string_view tool, const std::optional<std::string>& output, std::FILE* out) {
  if (output != kStandardOutputName || ::isatty(::fileno(out)) != 1) return false;
  usageError(err, tool,
             "standard output is a terminal, and binary output is not written to one: redirect it to a file or a "
             "pipe, or name a file with -o");
  return true;
}

std::string shownOutput(const std::string& output) {
  return output == kStandardOutputName ? "standard output" : output;
}

}  // namespace scorevue
