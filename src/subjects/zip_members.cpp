// A ZIP (PK3) archive's files as archive members, each inflated into memory
// when it is read.
#include <string>

#include "subjects/archive.h"
#include "zip/zip_archive.h"

namespace scorevue {
namespace {

// Presents the files of an opened ZIP as numbered members, where the number is the position in the
// ZIP's own member list. Lookup and listing both build members from that list, and the read
// methods use the number to get back to the entry. Each full read yields a fresh block of memory,
// as nothing here keeps inflated data between calls.
class ZipMembers final : public Archive {
 public:
  explicit ZipMembers(ZipArchive archive) : archive_(std::move(archive)) {}

  MemberLookup find(std::string_view name, std::string_view archiveName) const override {
    const ZipMember* member = findZipMember(archive_, name);
    if (member == nullptr) return {std::nullopt, "no such member in " + std::string(archiveName)};
    return {memberOf(*member), {}};
  }

  MemberBytes bytes(std::size_t member) const override {
    ZipRead read = archive_.read(archive_.members()[member]);
    if (!read.ok()) return {std::nullopt, read.error};
    // The inflated bytes are moved, not copied, into a shared vector that the returned source is
    // made from.
    return {ByteSource::ofMemory(std::make_shared<const std::vector<std::uint8_t>>(std::move(read.bytes))), {}};
  }

  FirstBytes firstBytes(std::size_t member, std::size_t count) const override {
    // Bytes and error are passed on together, with no check here, so a caller has to look at both.
    ZipRead read = archive_.readStart(archive_.members()[member], count);
    return {std::move(read.bytes), std::move(read.error)};
  }

 private:
  ArchiveMember memberOf(const ZipMember& member) const {
    return {static_cast<std::size_t>(&member - archive_.members().data()), member.path,
            std::string(zipLumpName(member.path))};
  }

  void list() const override {
    for (const ZipMember& member : archive_.members()) members_.push_back(memberOf(member));
  }

  ZipArchive archive_;
};

}  // namespace

OpenedArchive openZipArchive(const ByteSource& bytes) {
  // An archive already in memory is opened there, otherwise through its descriptor; start and size
  // limit both to this source's own part.
  ZipOpened opened = bytes.memory() ? ZipArchive::openBytes(bytes.memory(), bytes.start(), bytes.size())
                                    : ZipArchive::open(bytes.descriptor(), bytes.start(), bytes.size());
  if (!opened.archive) return {nullptr, opened.error};
  return {std::make_shared<ZipMembers>(std::move(*opened.archive)), {}};
}

}  // namespace scorevue
