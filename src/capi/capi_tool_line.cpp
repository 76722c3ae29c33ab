// The tools' command lines made from an option string, and their messages
// kept in memory.
#include <cstdlib>

#include "capi/capi_internal.h"

namespace scorevue::capi {

CommandLine::CommandLine(const std::string& tool, const char* options, const std::string& file) {
  words_.push_back(tool);
  for (std::string& word : splitOptions(options)) words_.push_back(std::move(word));
  words_.push_back(file);
  // Pointers are taken only once all words are in, since a growing words_ could move its strings.
  for (std::string& word : words_) pointers_.push_back(word.data());
  // A null ends the list, as in main's argv.
  pointers_.push_back(nullptr);
}

MessageStream::MessageStream() {
  // The stream allocates the buffer itself and updates both members on a flush or close.
  stream_ = open_memstream(&buffer_, &size_);
  if (stream_ == nullptr) throw std::bad_alloc();
}

MessageStream::~MessageStream() {
  // Closed first, as closing can still write to the buffer.
  if (stream_ != nullptr) std::fclose(stream_);
  std::free(buffer_);
}

std::string MessageStream::whole() {
  // Without the flush, buffer_ and size_ could lag behind what was written.
  std::fflush(stream_);
  return std::string(buffer_ != nullptr ? buffer_ : "", size_);
}

std::string MessageStream::text() {
  std::string text = whole();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace scorevue::capi
