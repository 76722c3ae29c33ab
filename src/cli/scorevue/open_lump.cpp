// Opening a lump of an archive, and the hint for an archive named alone.
#include "cli/scorevue/open_lump.h"

#include <unistd.h>

#include <array>
#include <cstdint>

#include "cli/scorevue/open_score.h"
#include "cli/scorevue/upper_case.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

// Whether the lump's bytes begin with the MUS magic.
bool isScoreLump(int fd, const WadDirectory& directory, const WadLump& lump) {
  const auto range = lumpRange(directory, lump);
  std::array<std::uint8_t, 4> bytes{};
  return range && readLumpStart(fd, *range, bytes) && startsWithScoreMagic(bytes);
}

// A lump name as the hint shows it: upper-cased, with bytes that a terminal
// would take as controls shown as '?'.
std::string shownLumpName(std::string_view name) {
  std::string shown = upperCased(name);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return shown;
}

}  // namespace

std::optional<OpenedLump> openArchiveLump(const std::string& typedName) {
  const std::size_t colon = typedName.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string archive = typedName.substr(0, colon);
  const std::string_view lumpName = std::string_view(typedName).substr(colon + 1);
  const int fd = openScore(archive, upperCased(archive));
  if (fd < 0) return std::nullopt;
  if (const auto directory = readWadDirectory(fd)) {
    if (const WadLump* lump = findLump(*directory, lumpName)) {
      if (const auto range = lumpRange(*directory, *lump)) return OpenedLump{fd, *range};
    }
  }
  ::close(fd);
  return std::nullopt;
}

std::optional<std::string> archiveHint(int fd, std::string_view shownName) {
  const auto directory = readWadDirectory(fd);
  if (!directory) return std::nullopt;
  std::size_t scores = 0;
  const WadLump* first = nullptr;
  for (const WadLump* lump : effectiveLumps(*directory)) {
    if (!isScoreLump(fd, *directory, *lump)) continue;
    if (first == nullptr) first = lump;
    ++scores;
  }
  std::string hint(shownName);
  if (first == nullptr) return hint + " is a WAD archive with no MUS scores\n";
  hint += " is a WAD archive with " + std::to_string(scores) +
          (scores == 1 ? " MUS score; name it as " : " MUS scores; name one as ");
  return hint + std::string(shownName) + ":" + shownLumpName(first->name()) + "\n";
}

}  // namespace scorevue
