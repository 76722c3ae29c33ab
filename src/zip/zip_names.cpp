// Telling a ZIP archive by its first bytes, and finding a member by path or
// by lump name.
#include <algorithm>
#include <cstring>

#include "ascii/ascii_case.h"
#include "zip/zip_archive.h"

namespace scorevue {
namespace {

// A local file header, and the end record of an archive with no members.
constexpr char kLocalHeaderMagic[] = "PK\x03\x04";
constexpr char kEndRecordMagic[] = "PK\x05\x06";
constexpr std::size_t kMagicSize = 4;

template <typename Fits>
const ZipMember* lastThat(const std::vector<ZipMember>& members, Fits fits) {
  const auto found = std::find_if(members.rbegin(), members.rend(), fits);
  return found == members.rend() ? nullptr : &*found;
}

}  // namespace

bool startsAsZip(std::span<const std::uint8_t> firstBytes) {
  if (firstBytes.size() < kMagicSize) return false;
  return std::memcmp(firstBytes.data(), kLocalHeaderMagic, kMagicSize) == 0 ||
         std::memcmp(firstBytes.data(), kEndRecordMagic, kMagicSize) == 0;
}

std::string_view zipLumpName(std::string_view path) {
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (const auto dot = path.rfind('.'); dot != std::string_view::npos) path = path.substr(0, dot);
  return path;
}

const ZipMember* findZipMember(const ZipArchive& archive, std::string_view name) {
  const auto& members = archive.members();
  if (const ZipMember* byPath =
          lastThat(members, [&](const ZipMember& m) { return equalIgnoringAsciiCase(m.path, name); }))
    return byPath;
  return lastThat(members, [&](const ZipMember& m) { return equalIgnoringAsciiCase(zipLumpName(m.path), name); });
}

}  // namespace scorevue
