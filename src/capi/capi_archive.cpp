// Opening a file or bytes in memory, and the scores found in it, as a run
// of the tools over it finds them.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "capi/capi_internal.h"
#include "opl/genmidi_bank.h"
#include "subjects/subjects.h"

using scorevue::capi::fail;
using scorevue::capi::guarded;
using scorevue::capi::succeed;

namespace scorevue::capi {

// Hands out the score at `index` with its bytes in memory. The first successful call reads them
// and keeps them in the score; later calls find `bytes` set and read nothing. A failure leaves
// `bytes` null, so the next call tries again, and `score` stays as the caller had it. The pointer
// handed out goes into `archive->scores`, so it holds until that vector changes.
int loadScore(scorevue_archive* archive, std::size_t index, scorevue_archive::Score*& score) {
  if (index >= archive->scores.size())
    return fail(archive, SCOREVUE_ERROR_ARGUMENT,
                "no score " + std::to_string(index) + ": the archive holds " + std::to_string(archive->scores.size()));
  scorevue_archive::Score& found = archive->scores[index];
  if (!found.bytes) {
    const LoadedBytes loaded = found.subject.load();
    if (!loaded.bytes) return fail(archive, SCOREVUE_ERROR_FORMAT, found.subject.name + ": " + loaded.error);
    const std::optional<ByteSource> whole = loaded.bytes->keptWhole();
    // A 32-bit build (the WebAssembly module) cannot hold every size a file may have.
    if (whole && whole->size() > SIZE_MAX)
      return fail(archive, SCOREVUE_ERROR_MEMORY, found.subject.name + ": too large to hold in memory");
    // With no whole source the vector stays empty and the test below reports the read error. The
    // cast loses nothing once the size is held against SIZE_MAX: in 32 bits, 4294967297 would
    // otherwise become 1.
    std::vector<std::uint8_t> bytes(whole ? static_cast<std::size_t>(whole->size()) : 0);
    if (!whole || !whole->readAt(0, bytes))
      return fail(archive, SCOREVUE_ERROR_READ, found.subject.name + ": cannot be read");
    found.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  }
  score = &found;
  return SCOREVUE_OK;
}

// Call loadScore first: the lambda captures the shared pointer as it is now, null if nothing was
// loaded. The copy then loads from the kept bytes instead of its first source, and holds its own
// share of them.
Subject keptSubject(const scorevue_archive::Score& score) {
  Subject subject = score.subject;
  subject.load = [bytes = score.bytes] { return LoadedBytes{ByteSource::ofMemory(bytes), {}}; };
  return subject;
}

// Splits at white space alone, with no quoting or escapes: `-a  b` gives "-a" and "b", and a
// quoted text with a space in it still becomes two words. Null gives no words.
std::vector<std::string> splitOptions(const char* options) {
  std::vector<std::string> words;
  if (options == nullptr) return words;
  std::string word;
  // The closing NUL counts as a separator too, so the last word is pushed before the loop ends;
  // runs of white space add no empty words.
  for (const char* at = options;; ++at) {
    // White space of the C locale, whatever the caller's: spaces, tabs, line ends.
    if (*at == '\0' || *at == ' ' || (*at >= '\t' && *at <= '\r')) {
      if (!word.empty()) words.push_back(std::move(word));
      // A string moved from has an unspecified value, so it is cleared before the next word is
      // gathered.
      word.clear();
      if (*at == '\0') break;
    } else {
      word += *at;
    }
  }
  return words;
}

}  // namespace scorevue::capi

namespace {

// A file's own name: what follows its last '/'.
std::string fileName(const std::string& path) {
  // "music/e1.mus" gives "e1.mus"; a path ending in '/' gives an empty name.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes in the subject opened: its scores and notes, or why it holds none.
int takeSubject(scorevue_archive& archive, scorevue::Subject subject) {
  using scorevue::FileKind;
  // Copied here because `subject` is moved away further down.
  archive.file = subject;
  if (subject.kind == FileKind::Score || subject.kind == FileKind::Midi) {
    scorevue_archive::Score score;
    score.name = fileName(archive.name);
    score.kind = subject.kind == FileKind::Midi ? SCOREVUE_KIND_MIDI : SCOREVUE_KIND_MUS;
    score.subject = std::move(subject);
    archive.scores.push_back(std::move(score));
    return succeed(&archive);
  }
  if (!scorevue::isArchive(subject.kind))
    return fail(&archive, SCOREVUE_ERROR_FORMAT,
                archive.name + ": not a MUS score, a MIDI file, a WAD or a PK3 archive");
  // Built before `subject` is moved into subjectsOf, which would leave its name unspecified.
  const std::string prefix = subject.name + ":";
  scorevue::FoundSubjects found = scorevue::subjectsOf(std::move(subject), true);
  // An archive that cannot be read at all says so alone.
  if (found.subjects.empty() && found.unreadable) {
    std::string message;
    for (const scorevue::SubjectMessage& said : found.messages)
      message += (message.empty() ? "" : "; ") + said.name + ": " + said.message;
    return fail(&archive, SCOREVUE_ERROR_FORMAT, message);
  }
  for (const scorevue::SubjectMessage& said : found.messages) archive.notes += said.name + ": " + said.message + "\n";
  for (scorevue::Subject& member : found.subjects) {
    scorevue_archive::Score score;
    // A member named "a.wad:D_E1M1" under the prefix "a.wad:" is listed as "D_E1M1", while its
    // subject keeps the full name for messages. Name and kind are taken before the member is
    // moved.
    score.name = member.name.substr(prefix.size());
    score.kind = member.kind == FileKind::Midi ? SCOREVUE_KIND_MIDI : SCOREVUE_KIND_MUS;
    score.subject = std::move(member);
    archive.scores.push_back(std::move(score));
  }
  return succeed(&archive);
}

// Makes the handle (null when memory ran out) and fills it.
template <typename Fill>
int openWith(const char* name, scorevue_archive** archive, Fill fill) {
  // Without a place for the handle there is nowhere to keep an error text, so the status is all
  // the caller gets.
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  *archive = new (std::nothrow) scorevue_archive;
  if (*archive == nullptr) return SCOREVUE_ERROR_MEMORY;
  scorevue_archive& opened = **archive;
  return guarded(&opened, [&] {
    opened.name = name;
    const int status = fill(opened);
    // A failed fill still leaves the caller a handle, with its name and error text to read and to
    // be freed; what was gathered so far is dropped.
    if (status != SCOREVUE_OK) {
      opened.scores.clear();
      opened.notes.clear();
      opened.file.reset();
    }
    return status;
  });
}

}  // namespace

extern "C" {

int scorevue_open_file(const char* path, scorevue_archive** archive) {
  // A null path is turned into an empty name first, since the name is assigned to a std::string;
  // the fill then reports the missing path through the handle.
  return openWith(path != nullptr ? path : "", archive, [path](scorevue_archive& opened) {
    if (path == nullptr) return fail(&opened, SCOREVUE_ERROR_ARGUMENT, "no path");
    scorevue::NamedSubject named = scorevue::openSubject(path);
    if (!named.subject) return fail(&opened, SCOREVUE_ERROR_READ, std::string(path) + ": " + named.error);
    return takeSubject(opened, std::move(*named.subject));
  });
}

int scorevue_open_memory(const void* bytes, std::size_t size, const char* name, scorevue_archive** archive) {
  return openWith(name != nullptr ? name : "<memory>", archive, [&](scorevue_archive& opened) {
    if (bytes == nullptr && size != 0) return fail(&opened, SCOREVUE_ERROR_ARGUMENT, "no bytes");
    opened.inMemory = true;
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    // The bytes are copied, so the caller may release its own once the call returns. Null with
    // size 0 is let through and gives an empty vector.
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(first, first + size);
    return takeSubject(opened, scorevue::subjectOfBytes(opened.name, scorevue::ByteSource::ofMemory(copy)));
  });
}

void scorevue_archive_free(scorevue_archive* archive) { delete archive; }

// The text belongs to the handle: it holds until the archive is freed or its error next changes.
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

// The pointer handed back is the archive's own memory, not a copy, so the caller must not free it,
// and it ends with the archive. On failure `*bytes` and `*size` are not touched.
int scorevue_score_bytes(scorevue_archive* archive, std::size_t index, const void** bytes, std::size_t* size) {
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return guarded(archive, [&] {
    if (bytes == nullptr || size == nullptr) return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no place for the bytes");
    scorevue_archive::Score* score = nullptr;
    if (const int status = scorevue::capi::loadScore(archive, index, score)) return status;
    *bytes = score->bytes->data();
    *size = score->bytes->size();
    return succeed(archive);
  });
}

int scorevue_archive_set_bank(scorevue_archive* archive, const void* bank, std::size_t size) {
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return guarded(archive, [&] {
    if (bank == nullptr || size == 0) return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no bank");
    const auto* first = static_cast<const std::uint8_t*>(bank);
    const scorevue::opl::BankReading reading =
        scorevue::opl::readGenmidiBank(std::span<const std::uint8_t>(first, size));
    // The bank is parsed just to test it; the raw bytes are what is kept. As they are stored after
    // this test, a bank that is refused leaves the earlier one in place.
    if (!reading.bank) return fail(archive, SCOREVUE_ERROR_FORMAT, "the bank: " + reading.error);
    archive->bank = std::vector<std::uint8_t>(first, first + size);
    return succeed(archive);
  });
}

}  // extern "C"
