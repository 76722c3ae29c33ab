// Opening a file or bytes in memory, and the scores found in it.
#include "capi/capi_internal.h"

using scorevue::capi::fail;
using scorevue::capi::guarded;
using scorevue::capi::kNotBuilt;

namespace {

int openWith(const char* name, scorevue_archive** archive) {
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  *archive = new (std::nothrow) scorevue_archive;
  if (*archive == nullptr) return SCOREVUE_ERROR_MEMORY;
  return guarded(*archive, [&] {
    (*archive)->name = name != nullptr ? name : "<memory>";
    return fail(*archive, SCOREVUE_ERROR_UNSUPPORTED, kNotBuilt);
  });
}

}  // namespace

extern "C" {

int scorevue_open_file(const char* path, scorevue_archive** archive) { return openWith(path, archive); }

int scorevue_open_memory(const void* bytes, std::size_t size, const char* name, scorevue_archive** archive) {
  (void)bytes;
  (void)size;
  return openWith(name, archive);
}

void scorevue_archive_free(scorevue_archive* archive) { delete archive; }

const char* scorevue_archive_error(const scorevue_archive* archive) {
  return archive != nullptr ? archive->error.c_str() : "no archive";
}

const char* scorevue_archive_name(const scorevue_archive* archive) {
  return archive != nullptr ? archive->name.c_str() : nullptr;
}

const char* scorevue_archive_notes(const scorevue_archive* archive) {
  return archive != nullptr ? archive->notes.c_str() : nullptr;
}

std::size_t scorevue_score_count(const scorevue_archive* archive) {
  return archive != nullptr ? archive->scores.size() : 0;
}

const char* scorevue_score_name(const scorevue_archive* archive, std::size_t index) {
  if (archive == nullptr || index >= archive->scores.size()) return nullptr;
  return archive->scores[index].name.c_str();
}

int scorevue_score_kind(const scorevue_archive* archive, std::size_t index) {
  if (archive == nullptr || index >= archive->scores.size()) return -1;
  return archive->scores[index].kind;
}

int scorevue_score_bytes(scorevue_archive* archive, std::size_t index, const void** bytes, std::size_t* size) {
  (void)index;
  (void)bytes;
  (void)size;
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return fail(archive, SCOREVUE_ERROR_UNSUPPORTED, kNotBuilt);
}

int scorevue_archive_set_bank(scorevue_archive* archive, const void* bank, std::size_t size) {
  (void)bank;
  (void)size;
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return fail(archive, SCOREVUE_ERROR_UNSUPPORTED, kNotBuilt);
}

}  // extern "C"
