// An archive written again with one score's bytes replaced: a WAD archive
// as scoreconv writes a PWAD, a PK3 as it writes one, a WAD inside a PK3
// both ways.
#include "capi/capi_internal.h"
#include "subjects/archive.h"
#include "subjects/file_kind.h"
#include "wad/wad_directory.h"
#include "wad/wad_update.h"
#include "zip/zip_update.h"

using scorevue::capi::fail;
using scorevue::capi::guarded;
using scorevue::capi::succeed;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The whole of an archive's bytes, or none.
std::optional<Bytes> wholeBytes(const scorevue::Subject& subject) {
  const scorevue::LoadedBytes loaded = subject.load();
  if (!loaded.bytes) return std::nullopt;
  const std::optional<scorevue::ByteSource> whole = loaded.bytes->keptWhole();
  if (!whole) return std::nullopt;
  Bytes bytes(whole->size());
  if (!whole->readAt(0, bytes)) return std::nullopt;
  return bytes;
}

// The WAD archive with the lump `name` holding `lump`; the error where it
// cannot be written.
std::string replacedInWad(const Bytes& old, const std::string& name, std::span<const std::uint8_t> lump, Bytes& out) {
  using namespace scorevue;
  const ReadArchiveAt read = [&old](std::uint64_t at, std::span<std::uint8_t> into) {
    if (at > old.size() || into.size() > old.size() - at) return false;
    std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(at), into.size(), into.begin());
    return true;
  };
  const std::optional<WadDirectory> directory = readWadDirectory(old.size(), read);
  if (!directory) return "no longer a WAD archive";
  const WadUpdate plan = planWadUpdate(&*directory, {{wadLumpName(name), lump.size()}});
  if (!plan.error.empty()) return plan.error;
  const bool written = writeWadUpdate(
      plan, read, [&lump](std::size_t) { return lump; },
      [&out](std::span<const std::uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
  if (!written) return "the old archive could not be read";
  return {};
}

// The bytes of the WAD archive at `path` in the PK3; the error where
// there are none.
std::string innerWad(const Bytes& pk3, const std::string& path, Bytes& out) {
  using namespace scorevue;
  const OpenedArchive opened = openArchive(ByteSource::ofMemory(std::make_shared<const Bytes>(pk3)), FileKind::Zip);
  if (!opened.archive) return opened.error;
  const MemberLookup lookup = opened.archive->find(path, "");
  if (!lookup.member) return lookup.error;
  const MemberBytes member = opened.archive->bytes(lookup.member->id);
  if (!member.bytes) return member.error;
  out.resize(member.bytes->size());
  if (!member.bytes->readAt(0, out)) return path + ": cannot be read";
  return {};
}

}  // namespace

extern "C" {

int scorevue_replace_score(scorevue_archive* archive, std::size_t index, const void* lump, std::size_t lump_size,
                           void** bytes, std::size_t* size) {
  using namespace scorevue;
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return guarded(archive, [&] {
    if (bytes == nullptr || size == nullptr) return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no place for the bytes");
    *bytes = nullptr;
    *size = 0;
    if (lump == nullptr && lump_size != 0) return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no lump");
    if (index >= archive->scores.size() || !archive->file)
      return fail(
          archive, SCOREVUE_ERROR_ARGUMENT,
          "no score " + std::to_string(index) + ": the archive holds " + std::to_string(archive->scores.size()));
    const std::span<const std::uint8_t> replacement(static_cast<const std::uint8_t*>(lump), lump_size);
    const Subject& file = *archive->file;
    const std::string& name = archive->scores[index].name;
    Bytes out;
    if (!isArchive(file.kind)) {
      // A loose score is its own archive.
      out.assign(replacement.begin(), replacement.end());
    } else {
      const std::optional<Bytes> old = wholeBytes(file);
      if (!old) return fail(archive, SCOREVUE_ERROR_READ, archive->name + ": cannot be read");
      std::string error;
      if (file.kind == FileKind::Wad) {
        error = replacedInWad(*old, name, replacement, out);
      } else {
        // A score of a WAD inside the PK3 is "PATH.wad:LUMP": that WAD is
        // written again, and put in as its member.
        const std::size_t colon = name.find(':');
        Bytes inner;
        std::vector<ZipMemberIn> members;
        if (colon == std::string::npos) {
          members.push_back({name, replacement});
        } else {
          const std::string path = name.substr(0, colon);
          error = innerWad(*old, path, inner);
          Bytes written;
          if (error.empty()) error = replacedInWad(inner, name.substr(colon + 1), replacement, written);
          inner = std::move(written);
          members.push_back({path, inner});
        }
        if (error.empty()) error = updateZip(*old, members, out);
      }
      if (!error.empty()) return fail(archive, SCOREVUE_ERROR_FORMAT, archive->name + ": " + error);
    }
    *bytes = capi::copyBytes(out.data(), out.size());
    *size = out.size();
    return succeed(archive);
  });
}

}  // extern "C"
