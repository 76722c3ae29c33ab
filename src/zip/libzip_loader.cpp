// Loading libzip's functions by name, once.
#include "zip/libzip_loader.h"

#include <dlfcn.h>

namespace scorevue {
namespace {

// Null when something is missing.
const Libzip* load() {
  void* library = ::dlopen(kLibzipFile, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  // Static, since the pointer returned must outlive this call.
  static Libzip functions;
  bool complete = true;
// Each name serves twice, as the field and, quoted, as the symbol looked up; a single missing
// symbol makes the whole load fail.
#define SCOREVUE_LIBZIP_LOAD(name)                                               \
  functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  complete = complete && functions.name != nullptr;
  SCOREVUE_LIBZIP_FUNCTIONS(SCOREVUE_LIBZIP_LOAD)
#undef SCOREVUE_LIBZIP_LOAD
  return complete ? &functions : nullptr;
}

}  // namespace

const Libzip* loadLibzip() {
  // The first call's result is kept, null included, so a failed load is not tried again.
  static const Libzip* const loaded = load();
  return loaded;
}

std::string libzipMissing() {
  return std::string("PK3/ZIP archives cannot be read: ") + kLibzipFile + " (libzip) is not installed";
}

}  // namespace scorevue
