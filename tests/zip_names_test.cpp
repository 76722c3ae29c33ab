// Telling a ZIP archive by its first bytes, lump names, and finding a
// member by path or by lump name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/zip_writer.h"
#include "zip/zip_archive.h"

namespace scorevue::testing {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// By path ignoring case, else by lump name ignoring case; the last of
// several wins, and a path beats a lump name wherever it is.
TEST(ZipArchive, FindsMembersByPathThenByLumpName) {
  const ZipOpened opened = ZipArchive::openBytes(
      std::make_shared<const std::vector<std::uint8_t>>(makeZip({{"music/D_RUNNIN.mus", bytesOf("first")},
                                                                 {"D_E1M1", bytesOf("bare")},
                                                                 {"other/d_runnin.MID", bytesOf("second")},
                                                                 {"music/d_e1m1.mus", bytesOf("lump")},
                                                                 {"music/", {}}})));
  ASSERT_EQ(opened.error, "");
  const ZipArchive& archive = *opened.archive;
  const struct {
    std::string_view name;
    const char* path;  // none when no member fits
  } cases[] = {
      {"D_RUNNIN", "other/d_runnin.MID"},
      {"d_runnin", "other/d_runnin.MID"},
      {"MUSIC/d_runnin.MUS", "music/D_RUNNIN.mus"},
      {"d_e1m1", "D_E1M1"},
      {"music/D_E1M1.MUS", "music/d_e1m1.mus"},
      {"music", nullptr},
      {"music/", nullptr},
      {"D_RUNNIN.mus", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const ZipMember* found = findZipMember(archive, c.name);
    if (c.path == nullptr) {
      EXPECT_EQ(found, nullptr) << c.name;
    } else {
      ASSERT_NE(found, nullptr) << c.name;
      EXPECT_EQ(found->path, c.path) << c.name;
    }
  }
}

// The same path twice, as an add-on's PK3 may have it: both are listed and
// read, and the later one is the one found.
TEST(ZipArchive, FindsTheLaterOfTwoMembersOfOnePath) {
  const ZipOpened opened = ZipArchive::openBytes(std::make_shared<const std::vector<std::uint8_t>>(
      makeZip({{"music/D_RUNNIN.mus", bytesOf("first")}, {"music/D_RUNNIN.mus", bytesOf("second"), true}})));
  ASSERT_EQ(opened.error, "");
  const ZipArchive& archive = *opened.archive;
  ASSERT_EQ(archive.members().size(), 2u);
  EXPECT_EQ(archive.read(archive.members()[0]).bytes, bytesOf("first"));
  EXPECT_EQ(archive.read(archive.members()[1]).bytes, bytesOf("second"));
  EXPECT_EQ(findZipMember(archive, "music/D_RUNNIN.mus"), &archive.members()[1]);
  EXPECT_EQ(findZipMember(archive, "D_RUNNIN"), &archive.members()[1]);
}

TEST(ZipArchive, LumpNameIsTheFileNameWithoutFolderOrExtension) {
  const struct {
    std::string_view path, name;
  } cases[] = {
      {"music/D_RUNNIN.mus", "D_RUNNIN"}, {"D_E1M1.MID", "D_E1M1"}, {"D_E1M1", "D_E1M1"}, {"a.b/c", "c"},
      {"x/y/song.tar.gz", "song.tar"},    {"music/.mus", ""},       {"music/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(zipLumpName(c.path), c.name) << c.path;
}

TEST(ZipArchive, StartsAsZipOnALocalHeaderOrAnEmptyArchivesEndRecord) {
  const struct {
    std::vector<std::uint8_t> bytes;
    bool zip;
  } cases[] = {
      {makeZip({{"a.mus", bytesOf("score")}}), true},
      {makeZip({}), true},
      {bytesOf("PK\x03\x04"), true},
      {bytesOf("PK\x03"), false},
      {bytesOf("PK\x01\x02...."), false},
      {bytesOf("PWAD...."), false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(startsAsZip(c.bytes), c.zip) << c.bytes.size();
}

}  // namespace
}  // namespace scorevue::testing
