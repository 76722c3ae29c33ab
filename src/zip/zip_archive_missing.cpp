// A build without libzip: no ZIP archive opens or is updated, each with the same reason.
#include "zip/zip_archive.h"
#include "zip/zip_update.h"

namespace scorevue {

// Fails each open, read and update with one fixed message, so callers get an ordinary error
// result; Handle is defined, though empty, because the unique_ptr needs a complete type where the
// destructor and moves below are generated.
struct ZipArchive::Handle {};

namespace {
constexpr std::string_view kNoLibzip = "PK3/ZIP archives cannot be read: this build has no libzip";
}

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, std::vector<ZipMember> members)
    : handle_(std::move(handle)), members_(std::move(members)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

ZipOpened ZipArchive::open(int, std::uint64_t, std::optional<std::uint64_t>) {
  return {std::nullopt, std::string(kNoLibzip)};
}
ZipOpened ZipArchive::openBytes(Bytes, std::uint64_t, std::optional<std::uint64_t>) {
  return {std::nullopt, std::string(kNoLibzip)};
}
ZipRead ZipArchive::read(const ZipMember&, std::size_t) const { return {{}, std::string(kNoLibzip)}; }
ZipRead ZipArchive::readStart(const ZipMember&, std::size_t) const { return {{}, std::string(kNoLibzip)}; }

std::string updateZip(std::span<const std::uint8_t>, const std::vector<ZipMemberIn>&, std::vector<std::uint8_t>& out) {
  // Cleared even though nothing is written, so that bytes left from an earlier call cannot pass
  // for a new archive beside the error.
  out.clear();
  return std::string(kNoLibzip);
}

}  // namespace scorevue
