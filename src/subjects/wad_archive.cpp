// A WAD archive's lumps as archive members: ranges of the archive's bytes.
#include <string>

#include "subjects/archive.h"
#include "wad/wad_directory.h"

namespace scorevue {
namespace {

class WadArchive final : public Archive {
 public:
  WadArchive(ByteSource bytes, WadDirectory directory) : bytes_(std::move(bytes)), directory_(std::move(directory)) {
    if (directory_.damaged)
      damage_.push_back("damaged archive: the directory lies partly or wholly outside the file (" +
                        std::to_string(directory_.lumps.size()) + " entries could be read)");
    for (const WadLump* lump : effectiveLumps(directory_)) {
      lumps_.push_back(lump);
      members_.push_back({std::string(lump->name()), std::string(lump->name())});
      if (!lumpRange(directory_, *lump))
        damage_.push_back("damaged archive: lump " + members_.back().path + " starts outside the file");
    }
  }

  MemberLookup find(std::string_view name, std::string_view archiveName) const override {
    const WadLump* lump = findLump(directory_, name);
    if (lump == nullptr) return {std::nullopt, "no such lump in " + std::string(archiveName)};
    for (std::size_t i = 0; i < lumps_.size(); ++i)
      if (lumps_[i] == lump) return {i, {}};
    return {std::nullopt, "no such lump in " + std::string(archiveName)};  // not reached: the last of a name is kept
  }

  MemberBytes bytes(std::size_t member) const override {
    const std::optional<LumpRange> range = lumpRange(directory_, *lumps_[member]);
    if (!range) return {std::nullopt, "the lump starts outside the file"};
    return {bytes_.range(range->start, range->size), {}};
  }

  FirstBytes firstBytes(std::size_t member, std::size_t count) const override {
    const std::optional<LumpRange> range = lumpRange(directory_, *lumps_[member]);
    if (!range) return {};
    return {bytes_.range(range->start, range->size).firstBytes(count), {}};
  }

 private:
  ByteSource bytes_;
  WadDirectory directory_;
  std::vector<const WadLump*> lumps_;  // of members_, in the same order
};

}  // namespace

OpenedArchive openWadArchive(const ByteSource& bytes) {
  std::optional<WadDirectory> directory = readWadDirectory(
      bytes.size(),
      [&bytes](std::uint64_t offset, std::span<std::uint8_t> into) { return bytes.readAt(offset, into); });
  if (!directory) return {nullptr, "damaged archive: the end of the file cuts its header"};
  return {std::make_shared<WadArchive>(bytes, std::move(*directory)), {}};
}

}  // namespace scorevue
