// The magic numbers of the kinds of file the tools read.
#include "subjects/file_kind.h"

#include <algorithm>

#include "score/score_header.h"
#include "wad/wad_directory.h"

namespace scorevue {
namespace {

// Input too short to hold the magic at `at` is no match. The cast makes the comparison one of
// unsigned bytes, as char may be signed.
bool startsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view magic) {
  return bytes.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

FileKind fileKindOf(std::span<const std::uint8_t> firstBytes) {
  if (startsWithScoreMagic(firstBytes)) return FileKind::Score;
  // Bytes 4 to 7 of a RIFF file hold its size and are not compared. The form name ends at byte 12,
  // so this test needs all of kKindBytes.
  if (startsWith(firstBytes, 0, "MThd") || (startsWith(firstBytes, 0, "RIFF") && startsWith(firstBytes, 8, "RMID")))
    return FileKind::Midi;
  if (startsAsWad(firstBytes)) return FileKind::Wad;
  if (startsWith(firstBytes, 0, "PK\x03\x04") || startsWith(firstBytes, 0, "PK\x05\x06")) return FileKind::Zip;
  return FileKind::Other;
}

std::string_view fileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::Score: return "MUS";
    case FileKind::Midi: return "MIDI";
    case FileKind::Wad: return "WAD";
    case FileKind::Zip: return "ZIP";
    // With no default label, a compiler can warn when a new kind lacks a name.
    case FileKind::Other: break;
  }
  return "unknown";
}

}  // namespace scorevue
