// A PWAD archive written anew with lumps put in: the lump a game reads for
// a name is replaced where it stands, new ones come last, and every other
// lump comes back byte for byte; the result reads back as a WAD archive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/wad_writer.h"
#include "wad/wad_update.h"

namespace scorevue::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view t) { return {t.begin(), t.end()}; }

struct Written {
  Bytes archive;
  bool complete = false;
};

// Writes the update of `old` (none: a new archive) with `lumps` put in.
Written update(const Bytes* old, const std::vector<LumpBytes>& lumps) {
  std::optional<WadDirectory> directory;
  const auto readOld = [old](std::uint64_t offset, std::span<std::uint8_t> into) {
    if (old == nullptr || offset > old->size() || into.size() > old->size() - offset) return false;
    std::memcpy(into.data(), old->data() + offset, into.size());
    return true;
  };
  if (old != nullptr) directory = readWadDirectory(old->size(), readOld);
  std::vector<WadLumpIn> in;
  for (const LumpBytes& lump : lumps) in.push_back({wadLumpName(lump.name), lump.bytes.size()});
  const WadUpdate plan = planWadUpdate(directory ? &*directory : nullptr, in);
  EXPECT_EQ(plan.error, "");
  Written written;
  written.complete = writeWadUpdate(
      plan, readOld, [&](std::size_t i) { return std::span<const std::uint8_t>(lumps[i].bytes); },
      [&](std::span<const std::uint8_t> bytes) {
        written.archive.insert(written.archive.end(), bytes.begin(), bytes.end());
      });
  return written;
}

// Every entry of the archive, name and bytes, in directory order.
std::vector<std::pair<std::string, Bytes>> entriesOf(const Bytes& archive) {
  const auto read = [&](std::uint64_t offset, std::span<std::uint8_t> into) {
    if (offset > archive.size() || into.size() > archive.size() - offset) return false;
    std::memcpy(into.data(), archive.data() + offset, into.size());
    return true;
  };
  const std::optional<WadDirectory> directory = readWadDirectory(archive.size(), read);
  EXPECT_TRUE(directory && !directory->damaged);
  std::vector<std::pair<std::string, Bytes>> entries;
  if (!directory) return entries;
  for (const WadLump& lump : directory->lumps) {
    const std::optional<LumpRange> range = lumpRange(*directory, lump);
    Bytes bytes(range ? range->size : 0);
    if (range && !bytes.empty()) {
      EXPECT_TRUE(read(range->start, bytes));
    }
    entries.emplace_back(std::string(lump.name()), bytes);
  }
  return entries;
}

TEST(WadUpdate, ANewArchiveHoldsTheLumpsInOrder) {
  const Written written = update(nullptr, {{"d_runnin", text("MUS\x1A one")}, {"D_Intro", text("MUS\x1A two")}});
  ASSERT_TRUE(written.complete);
  EXPECT_EQ(std::string(written.archive.begin(), written.archive.begin() + 4), "PWAD");
  const std::vector<std::pair<std::string, Bytes>> expected = {{"D_RUNNIN", text("MUS\x1A one")},
                                                               {"D_INTRO", text("MUS\x1A two")}};
  EXPECT_EQ(entriesOf(written.archive), expected);
}

TEST(WadUpdate, TheLumpAGameReadsIsReplacedInPlaceTheRestKept) {
  // D_INTRO stands twice: a game reads the second, which is the one replaced.
  const Bytes old = makeWad({{"PLAYPAL", text("palette bytes")},
                             {"D_INTRO", text("MUS\x1A first, hidden")},
                             {"MAP01", {}},  // a marker
                             {"THINGS", text("\x01\x02\x03")},
                             {"D_INTRO", text("MUS\x1A old")},
                             {"ENDOOM", text("end text")}});
  const Written written = update(&old, {{"D_NEW", text("MUS\x1A new one")}, {"d_intro", text("MUS\x1A replaced")}});
  ASSERT_TRUE(written.complete);
  const std::vector<std::pair<std::string, Bytes>> expected = {
      {"PLAYPAL", text("palette bytes")}, {"D_INTRO", text("MUS\x1A first, hidden")}, {"MAP01", {}},
      {"THINGS", text("\x01\x02\x03")},   {"D_INTRO", text("MUS\x1A replaced")},      {"ENDOOM", text("end text")},
      {"D_NEW", text("MUS\x1A new one")},
  };
  EXPECT_EQ(entriesOf(written.archive), expected);
}

TEST(WadUpdate, NamesAreUpperCasedAndCutToEight) {
  EXPECT_EQ(wadLumpName("d_runnin"), "D_RUNNIN");
  EXPECT_EQ(wadLumpName("d_running_song"), "D_RUNNIN");
  EXPECT_EQ(wadLumpName("e1m1"), "E1M1");
}

TEST(WadUpdate, AFailedReadOfTheOldArchiveIsTold) {
  const Bytes old = makeWad({{"PLAYPAL", text("palette bytes")}});
  const auto readOld = [&](std::uint64_t offset, std::span<std::uint8_t> into) {
    if (offset > old.size() || into.size() > old.size() - offset) return false;
    std::memcpy(into.data(), old.data() + offset, into.size());
    return true;
  };
  const std::optional<WadDirectory> directory = readWadDirectory(old.size(), readOld);
  ASSERT_TRUE(directory);
  const WadUpdate plan = planWadUpdate(&*directory, {});
  const bool complete = writeWadUpdate(
      plan, [](std::uint64_t, std::span<std::uint8_t>) { return false; },
      [](std::size_t) { return std::span<const std::uint8_t>(); }, [](std::span<const std::uint8_t>) {});
  EXPECT_FALSE(complete);
}

// The kind of archive from its first bytes, as the converter asks before
// writing (an IWAD is never written to) and the subjects layer before reading.
TEST(WadMagic, TheFirstFourBytesTellTheKind) {
  struct Case {
    std::string_view bytes;
    std::optional<WadKind> kind;
  };
  const Case cases[] = {
      {"IWAD\x01\0\0\0", WadKind::Iwad},
      {"PWAD", WadKind::Pwad},
      {"PWA", std::nullopt},   // too short to tell
      {"pwad", std::nullopt},  // the magic is upper case
      {"IWAd", std::nullopt},
      {"XWAD", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const Bytes bytes = text(c.bytes);
    EXPECT_EQ(wadKindOf(bytes), c.kind) << c.bytes;
    EXPECT_EQ(startsAsWad(bytes), c.kind.has_value()) << c.bytes;
  }
}

}  // namespace
}  // namespace scorevue::testing
