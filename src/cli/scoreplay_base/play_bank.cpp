// Finding and reading instrument banks.
#include "cli/scoreplay_base/play_bank.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "subjects/subjects.h"

namespace scorevue {
namespace {

// The lump that holds the FM instrument bank in a game's archives.
constexpr const char* kBankLump = "GENMIDI";
// More than a bank holds is never read.
constexpr std::uint64_t kLargestBank = 64 * 1024;
// Debian's freedoom package puts its IWADs here; DOOMWADDIR is looked in first.
constexpr const char* kInstalledFolder = "/usr/share/games/doom";
constexpr const char* kInstalledWads[] = {"freedoom2.wad", "freedoom1.wad"};

BankChoice failed(std::string error) {
  BankChoice choice;
  choice.error = std::move(error);
  return choice;
}

}  // namespace

BankChoice readBankSubject(const Subject& subject) {
  const LoadedBytes loaded = subject.load();
  if (!loaded.bytes) return failed(subject.name + ": " + loaded.error);
  // A bank is never larger than this, on a pipe or in a file: a pipe is
  // not read to its end.
  const std::optional<ByteSource> whole = loaded.bytes->keptWhole(kLargestBank);
  if ((!whole && errno == EFBIG) || (whole && whole->size() > kLargestBank))
    return failed(subject.name + ": too large for an instrument bank (more than 64 KiB)");
  if (!whole) return failed(subject.name + ": cannot be read");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(whole->size()));
  if (!whole->readAt(0, bytes)) return failed(subject.name + ": cannot be read");
  opl::BankReading reading = opl::readGenmidiBank(bytes);
  if (!reading.bank) return failed(subject.name + ": " + reading.error);
  BankChoice choice;
  choice.bank = std::make_shared<const opl::GenmidiBank>(std::move(*reading.bank));
  choice.source = subject.name;
  return choice;
}

namespace {

// The GENMIDI lump of an archive, if it has one.
std::optional<Subject> bankLumpOf(const std::string& archive) {
  NamedSubject named = openSubject(archive + ":" + kBankLump);
  return std::move(named.subject);
}

bool isFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

BankChoice installedBank() {
  std::vector<std::string> folders;
  if (const char* wads = std::getenv("DOOMWADDIR"); wads != nullptr && *wads != '\0') folders.emplace_back(wads);
  folders.emplace_back(kInstalledFolder);
  for (const std::string& folder : folders)
    for (const char* wad : kInstalledWads) {
      const std::string path = folder + "/" + wad;
      if (!isFile(path)) continue;
      // A damaged bank there is an error, not passed over for the next.
      if (const std::optional<Subject> lump = bankLumpOf(path)) return readBankSubject(*lump);
    }
  return failed(kNoBank);
}

}  // namespace

BankChoice readNamedBank(const std::string& argument) {
  const NamedSubject named = openSubject(argument);
  if (!named.subject) return failed(argument + ": " + named.error);
  if (!isArchive(named.subject->kind)) return readBankSubject(*named.subject);
  const std::optional<Subject> lump = bankLumpOf(argument);
  if (!lump) return failed(argument + ": the archive holds no " + kBankLump + " lump");
  return readBankSubject(*lump);
}

const BankFinder::Container& BankFinder::container(const std::string& name) {
  auto found = containers_.find(name);
  if (found == containers_.end()) {
    Container container;
    const NamedSubject named = openSubject(name);
    container.archive = named.subject && isArchive(named.subject->kind);
    if (container.archive)
      if (const std::optional<Subject> lump = bankLumpOf(name)) container.own = readBankSubject(*lump);
    found = containers_.emplace(name, std::move(container)).first;
  }
  return found->second;
}

BankFinder::Found BankFinder::forSubject(const std::string& subjectName) {
  // A member's archive is the name before its last ':', when that is an
  // archive; an archive inside another is named the same way, so each ':'
  // further left may name one archive further out.
  Found found;
  for (std::size_t colon = subjectName.rfind(':'); colon != std::string::npos && colon > 0;
       colon = subjectName.rfind(':', colon - 1)) {
    const std::string name = subjectName.substr(0, colon);
    const Container& outer = container(name);
    if (!outer.archive) continue;
    if (found.archive.empty()) found.archive = name;
    // A damaged bank in an archive of the score's is an error, not passed over.
    if (outer.own.bank || !outer.own.error.empty()) {
      found.choice = outer.own;
      return found;
    }
  }
  if (!installed_) installed_ = installedBank();
  found.choice = *installed_;
  return found;
}

}  // namespace scorevue
