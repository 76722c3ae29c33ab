// ZIP (PK3) archives: members listed in order without directories, read
// back stored or deflated, found by path or lump name; each kind of damage
// is its own error, on the archive or on the one member, and the others
// stay readable. Read from a file and from memory alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"
#include "support/zip_writer.h"
#include "zip/zip_archive.h"

namespace scorevue::testing {
namespace {

// Builds small ZIP archives in memory with makeZip, opens them through openZip from a temporary
// file or from shared bytes, and checks what ZipArchive lists, reads and reports. The damage tests
// are table-driven: damageCases describes archives that pair an intact D_GOOD with an altered
// D_BAD, and the parameterised test runs each through both sources. Later tests build their own
// archives for limits, descriptors, embedded ranges, partial reads and threads. Error texts are
// compared whole, so a change of wording in the reader must be made here too. The last test has
// Python read the writer's output.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Bytes that deflate poorly, longer than a read chunk.
std::vector<std::uint8_t> noise(std::size_t size) {
  // The seed is fixed, so equal sizes give equal bytes and a shorter result is a prefix of a
  // longer one; tests call this again to get the expected value instead of keeping a copy.
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  for (auto& byte : bytes) {
    state = state * 1103515245 + 12345;
    // The low bits of such a generator repeat after very few steps, so the byte is taken from bits
    // 16 to 23. The first state is 3554416254, which gives 0xDC.
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

// An open descriptor on a file holding `bytes`, closed at the end.
class ZipFile {
 public:
  explicit ZipFile(const std::vector<std::uint8_t>& bytes) {
    const auto path = dir_.write("test.pk3", bytes);
    fd_ = ::open(path.c_str(), O_RDONLY);
  }
  // This body runs before dir_ is destroyed, so the descriptor is closed while the directory
  // object still exists.
  ~ZipFile() { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  TempDir dir_;
  int fd_ = -1;
};

// Chooses the source in openZip; the parameterised suite runs every damage case with both values,
// so file and memory must give the same errors.
enum class From { File, Memory };

// Opens `bytes` one way or the other.
struct Opened {
  // Null when the archive was opened from memory. Members are destroyed in reverse order, so the
  // archive goes first and the descriptor it was opened on closes after it; keep this order.
  std::unique_ptr<ZipFile> file;
  ZipOpened opened;
};
// The memory branch copies the bytes into a shared_ptr, and the file branch writes them to disk,
// so a temporary from makeZip may be passed. Keep the returned value alive as long as its archive
// or members are used.
Opened openZip(const std::vector<std::uint8_t>& bytes, From from) {
  if (from == From::Memory)
    return {nullptr, ZipArchive::openBytes(std::make_shared<const std::vector<std::uint8_t>>(bytes))};
  auto file = std::make_unique<ZipFile>(bytes);
  ZipOpened opened = ZipArchive::open(file->fd());
  return {std::move(file), std::move(opened)};
}

// Both texts repeat words so that deflate has something to shorten. The lengths matter below: this
// one is 51 bytes and kBad is 58, which lies between the stated sizes 10 and 100 used for the size
// faults.
const std::vector<std::uint8_t> kGood = bytesOf("MUS\x1A good score bytes, repeated, repeated, repeated");
const std::vector<std::uint8_t> kBad = bytesOf("MUS\x1A the member that is damaged, damaged, damaged, damaged");

ZipEntry good() { return {"music/D_GOOD.mus", kGood, true}; }
ZipEntry bad(bool deflate = true) { return {"music/D_BAD.mus", kBad, deflate}; }
template <typename Change>
ZipEntry bad(Change change, bool deflate = true) {
  // Passing a real bool picks the plain overload, since a non-template wins over an equally good
  // template. Any other type, even an int, would match the template and recurse or fail to
  // compile.
  ZipEntry entry = bad(deflate);
  change(entry);
  return entry;
}

// One row of the damage table. Either openError is set and nothing more is checked, or the archive
// opens and members and badError apply.
struct DamageCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<ZipEntry> entries;
  ZipLayout layout;
  std::string openError;  // the archive's error; empty when it opens
  std::size_t members;    // when it opens
  std::string badError;   // reading D_BAD, when there is one; empty when it reads fine
  // GoogleTest finds this by argument lookup and prints the case's name for the parameter instead
  // of a dump of its bytes.
  friend void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }
};

// An archive of D_GOOD and D_BAD, D_BAD changed by `change`.
template <typename Change>
DamageCase memberFault(const char* name, bool deflate, Change change, std::string error) {
  // D_BAD must stay second, because the test looks at entries[1] for its encrypted flag. The
  // archive itself is expected to open, with both members listed, whatever is wrong with the one.
  return {name, {good(), bad(change, deflate)}, {}, "", 2, std::move(error)};
}
DamageCase archiveCase(const char* name, std::vector<ZipEntry> entries, ZipLayout layout, std::string error) {
  // Every entry is counted as a member, so the entries given here must not include directories,
  // which the reader leaves out of its list.
  const std::size_t members = error.empty() ? entries.size() : 0;
  return {name, std::move(entries), layout, std::move(error), members, ""};
}

std::vector<DamageCase> damageCases() {
  constexpr bool kDeflated = true;
  constexpr bool kStored = false;
  std::vector<DamageCase> cases;
  cases.push_back(archiveCase("CutCentralDirectory", {good(), bad()}, {.cutCentralDirectory = true},
                              "damaged ZIP archive: no central directory found"));
  cases.push_back(archiveCase("Comment", {good(), bad()}, {.comment = "made for a test"}, ""));
  cases.push_back(archiveCase("Empty", {}, {}, ""));
  cases.push_back(archiveCase("EmptyWithComment", {}, {.comment = "nothing here"}, ""));
  cases.push_back(memberFault(
      "MemberPastTheEnd", kDeflated, [](ZipEntry& e) { e.localOffset = 0x7FFF0000; },
      "damaged: its data lies outside the archive"));
  // Both sizes are raised together so that the headers still agree. The stored data then claims
  // 1000 bytes, more than the whole small archive holds after it, and the read runs into the end.
  cases.push_back(memberFault(
      "DataPastTheEnd", kStored, [](ZipEntry& e) { e.statedSize = e.statedCompressedSize = 1000; },
      "cut off: the archive ends inside its data"));
  // The 58 bytes of kBad come out of the inflater while only 10 are stated, so the read must stop
  // with an error rather than return more than was promised.
  cases.push_back(memberFault(
      "InflatesPastItsSize", kDeflated, [](ZipEntry& e) { e.statedSize = 10; },
      "too large: inflates past its stated size of 10 bytes"));
  // The opposite case: the stream ends properly after 58 bytes, short of the 100 stated, giving
  // "cut off: 58 of its stated 100 bytes".
  cases.push_back(memberFault(
      "ShorterThanItsSize", kDeflated, [](ZipEntry& e) { e.statedSize = 100; },
      "cut off: " + std::to_string(kBad.size()) + " of its stated 100 bytes"));
  cases.push_back(memberFault(
      "StoredPastItsSize", kStored, [](ZipEntry& e) { e.statedSize = 10; },
      "too large: inflates past its stated size of 10 bytes"));
  // For stored data the two sizes must be equal. Here 100 is stated against 58 compressed bytes,
  // which is told from the headers' disagreement, not as a cut-off stream.
  cases.push_back(memberFault(
      "StoredShortOfItsSize", kStored, [](ZipEntry& e) { e.statedSize = 100; }, "damaged: its headers disagree"));
  cases.push_back(memberFault(
      "CrcMismatch", kDeflated, [](ZipEntry& e) { e.wrongCrc = true; }, "CRC mismatch"));
  cases.push_back(memberFault(
      "StoredCrcMismatch", kStored, [](ZipEntry& e) { e.wrongCrc = true; }, "CRC mismatch"));
  cases.push_back(memberFault(
      "Encrypted", kDeflated, [](ZipEntry& e) { e.encrypted = true; }, "encrypted"));
  cases.push_back(memberFault(
      "UnknownMethod", kStored, [](ZipEntry& e) { e.method = 6; }, "unsupported compression method 6"));
  // 100u << 20 is 104857600, above the default limit of 64 MiB (67108864), though the data itself
  // is only a few dozen bytes.
  cases.push_back(memberFault(
      "ClaimsOver64MiB", kDeflated, [](ZipEntry& e) { e.statedSize = 100u << 20; }, "too large (over 64 MiB)"));
  return cases;
}

class DamagedArchive : public ::testing::TestWithParam<std::tuple<DamageCase, From>> {};

TEST_P(DamagedArchive, FailsOnlyWhereTheDamageIs) {
  const auto& [c, from] = GetParam();
  Opened opened = openZip(makeZip(c.entries, c.layout), from);
  ASSERT_EQ(opened.opened.error, c.openError);
  if (!c.openError.empty()) {
    EXPECT_FALSE(opened.opened.archive);
    return;
  }
  ASSERT_TRUE(opened.opened.archive);
  ZipArchive& archive = *opened.opened.archive;
  ASSERT_EQ(archive.members().size(), c.members);
  // The empty archives open without error but have no D_GOOD or D_BAD to look up.
  if (c.members == 0) return;
  const ZipMember* goodMember = findZipMember(archive, "D_GOOD");
  const ZipMember* badMember = findZipMember(archive, "D_BAD");
  ASSERT_TRUE(goodMember && badMember);
  EXPECT_EQ(badMember->encrypted, c.entries[1].encrypted);
  const ZipRead badRead = archive.read(*badMember);
  EXPECT_EQ(badRead.error, c.badError);
  // A failed read must hand back no bytes at all, not the part that was read before the fault
  // showed.
  EXPECT_EQ(badRead.bytes, c.badError.empty() ? kBad : std::vector<std::uint8_t>{});
  // The other member reads, before and after the damaged one.
  const ZipRead goodRead = archive.read(*goodMember);
  EXPECT_EQ(goodRead.error, "");
  EXPECT_EQ(goodRead.bytes, kGood);
  // Reading the damaged member again must give the same error, so neither the earlier failure nor
  // the good read in between may leave state behind.
  EXPECT_EQ(archive.read(*badMember).error, c.badError);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedArchive,
                         ::testing::Combine(::testing::ValuesIn(damageCases()),
                                            ::testing::Values(From::File, From::Memory)),
                         [](const auto& param) {
                           // Each case runs twice, for example as CrcMismatch_File and
                           // CrcMismatch_Memory.
                           return std::string(std::get<0>(param.param).name) +
                                  (std::get<1>(param.param) == From::File ? "_File" : "_Memory");
                         });

// Stored and deflated members of every size class read back the same bytes;
// directories are left out and nested paths kept as stored, in order.
TEST(ZipArchive, ListsAndReadsBackStoredAndDeflatedMembers) {
  const std::vector<ZipEntry> entries = {
      {"music/", {}},
      {"music/empty.mus", {}, true},
      {"music/one.mus", {0x60}},
      {"music/deep/er/Long.MID", noise(200'000), true},
      {"music/deep/", {}},
      {"music/stored.bin", noise(150'000)},
      {"readme.txt", bytesOf("text text text text text text"), true},
  };
  for (const From from : {From::File, From::Memory}) {
    Opened opened = openZip(makeZip(entries), from);
    ASSERT_EQ(opened.opened.error, "");
    ZipArchive& archive = *opened.opened.archive;
    std::vector<std::string> paths;
    for (const ZipMember& member : archive.members()) {
      paths.push_back(member.path);
      // The index counts the archive's entries with directories included, so it fits this list
      // directly: music/empty.mus is the first member but has index 1.
      const auto& entry = entries[member.index];
      EXPECT_EQ(member.path, entry.path);
      EXPECT_EQ(member.size, entry.bytes.size());
      EXPECT_FALSE(member.encrypted);
      const ZipRead read = archive.read(member);
      EXPECT_EQ(read.error, "") << member.path;
      EXPECT_EQ(read.bytes, entry.bytes) << member.path;
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"music/empty.mus", "music/one.mus", "music/deep/er/Long.MID",
                                               "music/stored.bin", "readme.txt"}));
  }
}

// The limit holds at its edge, and a claim above it is refused before
// anything is read or allocated (the member's data is a few bytes).
TEST(ZipArchive, ReadsUpToTheLimitAndRefusesAClaimAboveIt) {
  ZipEntry huge{"huge.mus", kGood, true};
  huge.statedSize = 100u << 20;
  Opened opened = openZip(makeZip({{"at.mus", noise(17), true}, {"over.mus", noise(18), true}, huge}), From::Memory);
  ASSERT_EQ(opened.opened.error, "");
  ZipArchive& archive = *opened.opened.archive;
  const auto& members = archive.members();
  ASSERT_EQ(members.size(), 3u);
  // The limit is inclusive: 17 bytes pass a limit of 17, and the 18-byte member after it is
  // refused.
  EXPECT_EQ(archive.read(members[0], 17).bytes, noise(17));
  EXPECT_EQ(archive.read(members[1], 17).error, "too large (over 17 bytes)");
  EXPECT_EQ(members[2].size, 100u << 20);
  EXPECT_EQ(archive.read(members[2]).error, "too large (over 64 MiB)");
  // Allowed, it reads what there is and no more.
  EXPECT_EQ(archive.read(members[2], std::size_t{128} << 20).error,
            "cut off: " + std::to_string(kGood.size()) + " of its stated 104857600 bytes");
}

// The caller's descriptor stays open and where it was; what is not an
// archive is an error, never a crash.
TEST(ZipArchive, LeavesTheCallersDescriptorAsItWas) {
  ZipFile file(makeZip({good()}));
  // An offset other than zero, so that a reader that moved the position or rewound it to the start
  // would show up below.
  ASSERT_EQ(::lseek(file.fd(), 7, SEEK_SET), 7);
  {
    ZipOpened opened = ZipArchive::open(file.fd());
    ASSERT_EQ(opened.error, "");
    EXPECT_EQ(opened.archive->read(opened.archive->members().at(0)).bytes, kGood);
  }
  // Checked after the block, when the archive is already destroyed, so a close or seek in its
  // destructor would be caught as well.
  EXPECT_EQ(::lseek(file.fd(), 0, SEEK_CUR), 7);
  EXPECT_NE(::fcntl(file.fd(), F_GETFD), -1);
}

TEST(ZipArchive, RefusesWhatIsNoArchive) {
  for (const auto& bytes : {std::vector<std::uint8_t>{}, bytesOf("PK\x03\x04 and then nothing"), bytesOf("PWAD")}) {
    EXPECT_EQ(openZip(bytes, From::File).opened.error, "damaged ZIP archive: no central directory found");
    EXPECT_EQ(openZip(bytes, From::Memory).opened.error, "damaged ZIP archive: no central directory found");
  }
  // A pipe is a valid descriptor that cannot be read at chosen offsets; it must be refused by its
  // type, before any search for a directory.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_EQ(ZipArchive::open(pipeEnds[0]).error, "cannot read the ZIP archive: not a regular file");
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  EXPECT_EQ(ZipArchive::open(-1).error, "cannot read the ZIP archive: Bad file descriptor");
}

TEST(ZipArchive, ReadsOnlyItsOwnMembers) {
  Opened one = openZip(makeZip({good()}), From::Memory);
  Opened other = openZip(makeZip({bad()}), From::Memory);
  ASSERT_EQ(one.opened.error, "");
  ASSERT_EQ(other.opened.error, "");
  // Both archives have a member at index 0, so a range check on the index alone would accept this
  // one and read the wrong data.
  EXPECT_EQ(one.opened.archive->read(other.opened.archive->members().at(0)).error, "not a member of this archive");
  // A copy that is right in everything but its index, which lies past the single member.
  ZipMember beyond = one.opened.archive->members().at(0);
  beyond.index = 5;
  EXPECT_EQ(one.opened.archive->read(beyond).error, "not a member of this archive");
}

// An archive inside another file: a range of the file or of memory, the
// bytes around it never read; a range past the end ends there.
TEST(ZipArchive, OpensAnArchiveInsideOtherBytes) {
  const std::vector<std::uint8_t> zip = makeZip({good(), bad()});
  // The bytes before and after carry ZIP signatures of their own, an end record in front and a
  // central directory header behind. A search that left the given range could take them for the
  // archive's.
  const std::string before = "PK\x05\x06 not this archive";
  const std::size_t start = before.size();
  const std::vector<std::uint8_t> around =
      bytesOf(before + std::string(zip.begin(), zip.end()) + " and PK\x01\x02 after");
  const auto shared = std::make_shared<const std::vector<std::uint8_t>>(around);
  ZipFile file(around);
  std::vector<ZipOpened> opened;
  opened.push_back(ZipArchive::open(file.fd(), start, zip.size()));
  opened.push_back(ZipArchive::openBytes(shared, start, zip.size()));
  // The end of the archive as the end of the bytes.
  ZipFile ending(
      std::vector<std::uint8_t>(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(start + zip.size())));
  // A length of 2^40 reaches far past the file and must be clipped to its end; the next call
  // leaves the length out and must find the same archive.
  opened.push_back(ZipArchive::open(ending.fd(), start, std::uint64_t{1} << 40));
  opened.push_back(ZipArchive::open(ending.fd(), start));
  for (const ZipOpened& o : opened) {
    ASSERT_EQ(o.error, "");
    ASSERT_EQ(o.archive->members().size(), 2u);
    EXPECT_EQ(o.archive->read(o.archive->members()[0]).bytes, kGood);
    EXPECT_EQ(o.archive->read(o.archive->members()[1]).bytes, kBad);
  }
  // A range that starts at the end is empty. A start past the end and a null pointer are treated
  // in the same way, as bytes without a central directory.
  EXPECT_EQ(ZipArchive::open(file.fd(), around.size()).error, "damaged ZIP archive: no central directory found");
  EXPECT_EQ(ZipArchive::openBytes(shared, around.size() + 5).error, "damaged ZIP archive: no central directory found");
  EXPECT_EQ(ZipArchive::openBytes(nullptr).error, "damaged ZIP archive: no central directory found");
}

// The first bytes only, stored or deflated, without the rest; a member's
// own faults are still its errors.
TEST(ZipArchive, ReadsAMembersFirstBytes) {
  ZipEntry encrypted{"locked.mus", kGood, true};
  encrypted.encrypted = true;
  const std::vector<std::uint8_t> big = noise(300'000);
  Opened opened =
      openZip(makeZip({{"stored.mus", big}, {"deflated.mus", big, true}, {"empty.mus", {}}, encrypted}), From::File);
  ASSERT_EQ(opened.opened.error, "");
  const ZipArchive& archive = *opened.opened.archive;
  const auto& members = archive.members();
  // Nothing, a few bytes, and 70,000, a large part of the 300,000 but not all of it.
  for (const std::size_t count : {std::size_t{0}, std::size_t{4}, std::size_t{70'000}}) {
    const std::vector<std::uint8_t> start(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(count));
    EXPECT_EQ(archive.readStart(members[0], count).bytes, start) << count;
    EXPECT_EQ(archive.readStart(members[1], count).bytes, start) << count;
  }
  // Asking for more than the member holds gives the whole member, not an error.
  EXPECT_EQ(archive.readStart(members[1], 400'000).bytes, big);
  const ZipRead empty = archive.readStart(members[2], 16);
  // Checked apart from the bytes, since a failed read also comes back with none.
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.bytes.empty());
  EXPECT_EQ(archive.readStart(members[3], 16).error, "encrypted");
}

// Threads reading one archive take turns: each gets its member's bytes.
TEST(ZipArchive, ReadsFromSeveralThreadsAtOnce) {
  const std::vector<std::uint8_t> big = noise(200'000);
  Opened opened = openZip(makeZip({{"a.bin", big, true}, {"b.bin", kGood, true}, {"c.bin", big}}), From::File);
  ASSERT_EQ(opened.opened.error, "");
  const ZipArchive& archive = *opened.opened.archive;
  // One counter for each thread, written by that thread alone, so no lock is needed; the totals
  // are read only after all threads are joined.
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    // t is captured by value because the loop changes it while the threads run; the rest is by
    // reference and outlives them, as they are joined in this scope.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        // Each thread starts at its own member and steps on by one: thread 1 reads b, c, a and so
        // on. Different members, stored and deflated, are thus wanted at the same time.
        const std::size_t m = (t + static_cast<std::size_t>(round)) % 3;
        if (archive.read(archive.members()[m]).bytes != (m == 1 ? kGood : big)) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
}

// The writer checked by another reader: Python's zipfile tests every
// member's CRC and reads the comment.
TEST(ZipWriter, WritesWhatPythonsZipfileReads) {
  if (std::system("python3 -c 'import zipfile' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  TempDir dir;
  const auto path =
      dir.write("check.zip",
                makeZip({{"music/", {}}, {"music/D_GOOD.mus", kGood, true}, {"music/deep/noise.bin", noise(100'000)}},
                        {.comment = "a comment"}));
  // A failed assert ends Python with a nonzero status, which is what the test sees. The list
  // includes the directory entry music/, which ZipArchive would leave out.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "assert z.namelist() == ['music/', 'music/D_GOOD.mus', 'music/deep/noise.bin'], z.namelist()\n"
      "assert z.comment == b'a comment'\n"
      "assert z.getinfo('music/D_GOOD.mus').compress_type == zipfile.ZIP_DEFLATED\n";
  const auto scriptPath = dir.write("check.py", std::vector<unsigned char>(script.begin(), script.end()));
  EXPECT_EQ(std::system(("python3 " + scriptPath.string() + " " + path.string()).c_str()), 0);
}

}  // namespace
}  // namespace scorevue::testing
