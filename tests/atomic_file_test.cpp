// The output file that appears whole or not at all: bytes patched in the
// buffer and in the file, a replacement refused when the file appeared
// meanwhile, an abandoned file leaving nothing, a device written in place.
#include "output/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace scorevue::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, so a comparison with the expected bytes
// fails instead of the read throwing.
Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Hidden names are counted too, since directory_iterator skips only "." and "..": a temporary file
// left behind raises the count.
std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, AppearsOnlyWhenCommittedWithItsPatches) {
  TempDir dir;
  const std::string path = (dir.path() / "out.bin").string();
  Bytes expected;
  {
    // The block ends before the last checks, so they run after the destructor: it must neither
    // remove the committed file nor leave another beside it.
    AtomicFile file(path, AtomicFile::Replace::Never);
    ASSERT_FALSE(file.failed()) << file.error();
    EXPECT_TRUE(file.canPatch());
    // More than the buffer holds: the first bytes are in the file when
    // patched, the last still in the buffer.
    Bytes bytes(200 * 1024);
    // The pattern repeats after 256 bytes. A lost or doubled piece of 1000 bytes would shift it by
    // 1000 mod 256 = 232, so the comparison would show it.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t at = 0; at < bytes.size(); at += 1000)
      file.write(std::span(bytes).subspan(at, std::min<std::size_t>(1000, bytes.size() - at)));
    const Bytes mark = {1, 2, 3, 4};
    file.patch(10, mark);
    file.patch(bytes.size() - 4, mark);
    // The same two overwrites on the expected bytes. A patch replaces bytes and adds none, so the
    // size stays 204800 and the second mark starts at 204796.
    std::copy(mark.begin(), mark.end(), bytes.begin() + 10);
    std::copy(mark.begin(), mark.end(), bytes.end() - 4);
    expected = bytes;
    EXPECT_EQ(entries(dir.path()), 1u);  // the hidden temporary file alone
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(file.commit()) << file.error();
  }
  EXPECT_EQ(readFile(path), expected);
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, NeverReplacesAFileThatAppearedMeanwhile) {
  TempDir dir;
  const std::string path = (dir.path() / "out.bin").string();
  AtomicFile file(path, AtomicFile::Replace::Never);
  file.write(Bytes{9, 9, 9});
  // The file takes the final name after the constructor has run, so a check made there cannot see
  // it: the refusal has to come from commit().
  dir.write("out.bin", {'k', 'e', 'p', 't'});
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(file.error(), "File exists");
  EXPECT_EQ(readFile(path), (Bytes{'k', 'e', 'p', 't'}));
  // `file` is still in scope here, so it is the failed commit() itself, not the destructor, that
  // has removed the temporary file.
  EXPECT_EQ(entries(dir.path()), 1u);
  // Allowed, it is replaced whole.
  AtomicFile replacing(path, AtomicFile::Replace::Allowed);
  replacing.write(Bytes{9, 9, 9});
  EXPECT_TRUE(replacing.commit()) << replacing.error();
  EXPECT_EQ(readFile(path), (Bytes{9, 9, 9}));
}

TEST(AtomicFile, AbandonedOrFailedLeavesNothing) {
  TempDir dir;
  {
    AtomicFile file((dir.path() / "dropped.bin").string(), AtomicFile::Replace::Never);
    file.write(Bytes{1, 2, 3});
    // Dropped without commit().
  }
  {
    AtomicFile file((dir.path() / "abandoned.bin").string(), AtomicFile::Replace::Never);
    file.write(Bytes{1, 2, 3});
    file.abandon();
    EXPECT_FALSE(file.commit());
  }
  EXPECT_EQ(entries(dir.path()), 0u);
  // Without the folder the temporary file cannot be made, so the failure is known from
  // construction, and commit() must go on reporting it.
  AtomicFile missing((dir.path() / "no/such/folder/x.bin").string(), AtomicFile::Replace::Never);
  EXPECT_TRUE(missing.failed());
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_FALSE(missing.commit());
}

TEST(AtomicFile, TheTemporaryFileIsHiddenBesideTheOutputUnderANameOfItsOwn) {
  TempDir dir;
  const std::string path = (dir.path() / "out.bin").string();
  AtomicFile first(path, AtomicFile::Replace::Allowed);
  AtomicFile second(path, AtomicFile::Replace::Allowed);
  ASSERT_FALSE(first.failed()) << first.error();
  ASSERT_FALSE(second.failed()) << second.error();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  // Stops the test before names[0] and names[1] are read if either temporary file is absent. Both
  // objects are still open, so both files must exist at once.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  for (const std::string& name : names) {
    // ".out.bin." is 9 characters and the random ending 6, so each name is 15 long.
    ASSERT_EQ(name.size(), std::string(".out.bin.").size() + 6) << name;
    EXPECT_EQ(name.substr(0, 9), ".out.bin.");
    for (char c : name.substr(9)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
  }
}

// As an ordinary new file: 0666 less the umask, whatever the umask.
TEST(AtomicFile, TheOutputHasTheModeOfANewFileUnderTheUmask) {
  struct Case {
    mode_t mask;
    fs::perms expected;
  };
  using P = fs::perms;
  // 0666 less 022 is 0644, less 077 is 0600 and less 002 is 0664. A file kept at the private mode
  // usual for temporary files would pass only the second case.
  const Case cases[] = {
      {022, P::owner_read | P::owner_write | P::group_read | P::others_read},
      {077, P::owner_read | P::owner_write},
      {002, P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read},
  };
  TempDir dir;
  // umask() can be read only by setting it. It belongs to the whole process, so the old value is
  // put back at the end, and the loop uses EXPECT so that a failure still gets there.
  const mode_t old = ::umask(0);
  for (const Case& c : cases) {
    ::umask(c.mask);
    // The number is written in decimal (022 gives "mask18"). Each case needs a name of its own,
    // because Replace::Never would refuse one that exists.
    const fs::path path = dir.path() / ("mask" + std::to_string(c.mask));
    AtomicFile file(path.string(), AtomicFile::Replace::Never);
    file.write(Bytes{1});
    EXPECT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(fs::status(path).permissions(), c.expected) << "umask " << std::oct << c.mask;
  }
  ::umask(old);
}

TEST(AtomicFile, ADeviceIsWrittenInPlace) {
  // The device exists already, yet Replace::Never does not refuse it: nothing is replaced when the
  // bytes go straight into it.
  AtomicFile null("/dev/null", AtomicFile::Replace::Never);
  ASSERT_FALSE(null.failed()) << null.error();
  EXPECT_FALSE(null.canPatch());
  null.write(Bytes{1, 2, 3});
  EXPECT_TRUE(null.commit()) << null.error();
  AtomicFile full("/dev/full", AtomicFile::Replace::Allowed);
  full.write(Bytes{1, 2, 3});
  EXPECT_FALSE(full.commit());
  EXPECT_EQ(full.error(), "No space left on device");
}

}  // namespace
}  // namespace scorevue::testing
