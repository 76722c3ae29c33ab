// A WAD archive's lumps as archive members: ranges of the archive's bytes.
#include <string>

#include "subjects/archive.h"
#include "wad/wad_directory.h"

namespace scorevue {
namespace {

// Serves lumps straight from the archive's bytes, with a parsed directory to say where each one
// lies. A name lookup yields a member whose number is the lump's index in that directory, and the
// read methods turn such a number back into a byte range. The range is worked out again on each
// read, because an entry may point outside the file. Listing fills members_ and damage_, and does
// so even when parts of the archive are damaged.
class WadArchive final : public Archive {
 public:
  WadArchive(ByteSource bytes, WadDirectory directory) : bytes_(std::move(bytes)), directory_(std::move(directory)) {}

  MemberLookup find(std::string_view name, std::string_view archiveName) const override {
    const WadLump* lump = findLump(directory_, name);
    if (lump == nullptr) return {std::nullopt, "no such lump in " + std::string(archiveName)};
    return {memberOf(*lump), {}};
  }

  MemberBytes bytes(std::size_t member) const override {
    // The number indexes the directory unchecked, so it must come from a member that this same
    // archive handed out.
    const std::optional<LumpRange> range = lumpRange(directory_, directory_.lumps[member]);
    if (!range) return {std::nullopt, "the lump starts outside the file"};
    return {bytes_.range(range->start, range->size), {}};
  }

  FirstBytes firstBytes(std::size_t member, std::size_t count) const override {
    const std::optional<LumpRange> range = lumpRange(directory_, directory_.lumps[member]);
    if (!range) return {};
    return {bytes_.range(range->start, range->size).firstBytes(count), {}};
  }

 private:
  ArchiveMember memberOf(const WadLump& lump) const {
    const std::string name(lump.name());
    // The subtraction gives an index only if `lump` is an element of directory_.lumps itself; a
    // reference to a copy would give a meaningless number.
    return {static_cast<std::size_t>(&lump - directory_.lumps.data()), name, name};
  }

  void list() const override {
    if (directory_.damaged)
      damage_.push_back("damaged archive: the directory lies partly or wholly outside the file (" +
                        std::to_string(directory_.lumps.size()) + " entries could be read)");
    for (const WadLump* lump : effectiveLumps(directory_)) {
      members_.push_back(memberOf(*lump));
      // Such a lump stays in the list and only adds a message; reading it later fails in bytes().
      if (!lumpRange(directory_, *lump))
        damage_.push_back("damaged archive: lump " + members_.back().path + " starts outside the file");
    }
  }

  ByteSource bytes_;
  WadDirectory directory_;
};

}  // namespace

OpenedArchive openWadArchive(const ByteSource& bytes) {
  std::optional<WadDirectory> directory = readWadDirectory(
      bytes.size(),
      [&bytes](std::uint64_t offset, std::span<std::uint8_t> into) { return bytes.readAt(offset, into); });
  // Only a header that cannot be read stops the opening; a damaged directory still gives an
  // archive, and list() reports it.
  if (!directory) return {nullptr, "damaged archive: the end of the file cuts its header"};
  return {std::make_shared<WadArchive>(bytes, std::move(*directory)), {}};
}

}  // namespace scorevue
