// Versions, statuses as text, and the memory the caller frees.
#include <cstdlib>
#include <cstring>

#include "capi/capi_internal.h"
#include "cli/common/version.h"

namespace scorevue::capi {

// The copy comes from malloc, so that scorevue_free can release it, and takes one byte more than
// the text: "abc" needs 4. Running out of memory throws and never returns null.
char* copyText(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void* copyBytes(const void* bytes, std::size_t size) {
  // Even no bytes get an allocation of one, because malloc(0) may return null, which the next line
  // would take for lack of memory.
  void* copy = std::malloc(size == 0 ? 1 : size);
  if (copy == nullptr) throw std::bad_alloc();
  // An empty source may be a null pointer, which memcpy must not be given even for size 0.
  if (size != 0) std::memcpy(copy, bytes, size);
  return copy;
}

}  // namespace scorevue::capi

extern "C" {

const char* scorevue_version(void) { return scorevue::kVersion.data(); }

int scorevue_api_version(void) { return SCOREVUE_API_VERSION; }

// These are string literals, not to be passed to scorevue_free.
const char* scorevue_status_text(int status) {
  switch (status) {
    case SCOREVUE_OK: return "no error";
    case SCOREVUE_ERROR_ARGUMENT: return "bad argument";
    case SCOREVUE_ERROR_READ: return "read error";
    case SCOREVUE_ERROR_FORMAT: return "bad format";
    case SCOREVUE_ERROR_UNSUPPORTED: return "not supported by this build";
    case SCOREVUE_ERROR_MEMORY: return "out of memory";
    case SCOREVUE_ERROR_STATE: return "handle not ready";
    default: return "unknown status";
  }
}

void scorevue_free(void* pointer) { std::free(pointer); }

}  // extern "C"
