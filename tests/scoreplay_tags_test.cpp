// scoreplay's OGG Vorbis, OGG Opus, FLAC and WAV files with their tags and
// loops, read back by programs the project does not write with: the tags
// by Python's mutagen, the sound by oggdec, opusdec and sox, a WAV file's
// chunks by this test's own reader; and the errors that leave nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/player_runs.h"
#include "support/tag_reading.h"
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

// One note over 211 ticks: at 140 ticks a second a pass is 211 x 315 =
// 66465 frames at 44100 Hz, and 211 x 48000 / 140 = 72342.857... frames at
// 48000 Hz, two passes 144685.714...: the loop is [72343, 144686).
std::vector<std::uint8_t> oddScore() {
  // At 140 ticks a second a tick is 315 frames at 44100 Hz but 2400 / 7 frames at 48000 Hz. 211 is
  // no multiple of 7, so at 48000 Hz a pass ends between two frames and the expected loop points
  // depend on rounding. The release comes after the wait, so the note fills the pass.
  ScoreWriter writer;
  return writer.play(0, 60, 100).wait(211).release(0, 60).bytes();
}

// One row of the table below. The test also takes two facts out of `tags`: its first word is
// handed on as the kind of file to decode, and whether 44100 occurs in it decides which frame
// count is expected.
struct TaggedCase {
  const char* name;
  std::vector<std::string> arguments;  // before the WAD's D_E1M1
  // The extension picks the format, except in the case that passes -t and a name without one.
  std::string file;                    // written in the folder
  std::string tags;                    // mutagen's whole reading
};

// GoogleTest finds this by the argument's type when it describes a case; without it a failure
// would show the struct as raw bytes.
void PrintTo(const TaggedCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own: each case builds its files in a folder made inside the test, so cases
// do not depend on each other's order.
class LoopTagged : public ::testing::TestWithParam<TaggedCase> {};

// Renders one score to the case's file, then checks it twice with other programs: the tags as one
// text, and the decoded length, which must stop exactly where LOOP_END says, with no tail after
// it.
TEST_P(LoopTagged, HoldTheTagsInOrderAndEndAtTheLoopsEnd) {
  // A skip returns from the test at once, so it must come before any of these programs is started.
  if (!have("oggdec") || !have("opusdec") || !have("soxi") || !std::filesystem::exists(kPython))
    GTEST_SKIP() << "vorbis-tools, opus-tools, sox or python3-mutagen is missing";
  const TaggedCase& c = GetParam();
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  // D_INTRO is there to push the score to second place: TRACKNUMBER=2 in the expected tags counts
  // the archive's scores, not the files written.
  dir.write("EPI1.WAD", makeWad({{"D_INTRO", heldNote(0, 50)}, {"D_E1M1", oddScore()}}));
  // The options common to all cases come first, then the case's own, and the input last. Without
  // --loop-tags the four LOOP lines would be missing from the reading.
  std::vector<std::string> arguments = {"--bank=bank.op2", "--loop-tags", "-o", c.file};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  arguments.push_back("EPI1.WAD:D_E1M1");
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runBinary(kPlayer, arguments, setup);
  ASSERT_EQ(run.status, 0) << run.err;
  // The reading is compared as a single string, so a tag too many, one missing or two in another
  // order all fail, not just a wrong value.
  EXPECT_EQ(mutagenTags(dir.path() / c.file), c.tags);
  // An Opus reading starts with "OggOpus -" and has no rate in it, so it counts as 48000 Hz here,
  // which is the rate its loop points are given in.
  const bool at48 = c.tags.find("44100") == std::string::npos;
  // Cutting at the first space leaves the type: "OggVorbis 44100" gives "OggVorbis". The lengths
  // are two passes: 2 x 66465 = 132930 frames at 44100 Hz, and 144685.714... rounded to 144686 at
  // 48000 Hz.
  EXPECT_EQ(decodedFrames(dir.path() / c.file, c.tags.substr(0, c.tags.find(' '))), at48 ? 144686u : 132930u);
}

// What every case's ENCODER says, and its TITLE, ALBUM and TRACKNUMBER:
// the map's name, the archive's, the lump's place in it (after D_INTRO).
const std::string kHead = "TITLE=E1M1\nALBUM=EPI1\nTRACKNUMBER=2\nLUMP=D_E1M1\nENCODER=scorevue " +
                          std::string(kPackageVersion) + ", synth opl, driver doom-1.9, bank bank.op2\n";

// In each row LOOP_START + LOOPLENGTH = LOOP_END, so the end is the first frame after the loop:
// 66465 + 66465 = 132930, and 72343 + 72343 = 144686. LOOPSTART repeats LOOP_START. The Opus row
// without --sample-rate still expects the 48000 Hz numbers, while Ogg and FLAC without it expect
// those for 44100 Hz.
INSTANTIATE_TEST_SUITE_P(
    Formats, LoopTagged,
    ::testing::Values(
        TaggedCase{
            "Ogg",
            {},
            "e.ogg",
            "OggVorbis 44100\n" + kHead + "LOOP_START=66465\nLOOPSTART=66465\nLOOPLENGTH=66465\nLOOP_END=132930\n"},
        TaggedCase{
            "Ogg48k",
            {"--sample-rate=48000", "--quality=2"},
            "e.ogg",
            "OggVorbis 48000\n" + kHead + "LOOP_START=72343\nLOOPSTART=72343\nLOOPLENGTH=72343\nLOOP_END=144686\n"},
        TaggedCase{"Opus",
                   {},
                   "e.opus",
                   "OggOpus -\n" + kHead + "LOOP_START=72343\nLOOPSTART=72343\nLOOPLENGTH=72343\nLOOP_END=144686\n"},
        TaggedCase{"OpusNamedByFormat",
                   {"-t", "opus", "--sample-rate=48000"},
                   "e_opus",
                   "OggOpus -\n" + kHead + "LOOP_START=72343\nLOOPSTART=72343\nLOOPLENGTH=72343\nLOOP_END=144686\n"},
        TaggedCase{"Flac",
                   {},
                   "e.flac",
                   "FLAC 44100\n" + kHead + "LOOP_START=66465\nLOOPSTART=66465\nLOOPLENGTH=66465\nLOOP_END=132930\n"},
        TaggedCase{"Flac48k",
                   {"--sample-rate=48000"},
                   "e.flac",
                   "FLAC 48000\n" + kHead + "LOOP_START=72343\nLOOPSTART=72343\nLOOPLENGTH=72343\nLOOP_END=144686\n"}));

// A little-endian 32-bit number at `at`.
std::uint32_t word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // Needs four bytes from `at` on; the callers' loop conditions or size checks have to see to
  // that.
  std::uint32_t value = 0;
  // The test lowers `i` before the body uses it, so the bytes are taken at offsets 3, 2, 1, 0, the
  // most significant first. The bytes 44 01 00 00 (hexadecimal) give 0x144, which is 324.
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

// What the test needs from a WAV file. A chunk the file does not have leaves its vector empty or
// its size 0, so the size checks in the test also catch a missing chunk.
struct Chunks {
  // The body without the 8 bytes of id and size, so the offsets 12, 28 and 36 used in the test
  // count from the first sampler field.
  std::vector<std::uint8_t> smpl;
  std::vector<std::uint8_t> info;  // the LIST chunk's body, from "INFO"
  // The size the chunk's header states; the samples themselves are not kept.
  std::uint32_t dataBytes = 0;
};

// The RIFF chunks of a WAV file, walked from the 12-byte header.
Chunks chunksOf(const std::vector<std::uint8_t>& file) {
  Chunks chunks;
  // The first 12 bytes are "RIFF", the file's size and "WAVE". Fewer than 8 bytes left cannot hold
  // a chunk's header, and the walk ends there.
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::string id(file.begin() + static_cast<std::ptrdiff_t>(at),
                         file.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const std::uint32_t size = word(file, at + 4);
    const auto body = file.begin() + static_cast<std::ptrdiff_t>(at + 8);
    // Chunks are told apart by id and not by place, so the writer may put them before or after the
    // sound. If an id came twice, the later one would replace the earlier.
    if (id == "smpl") chunks.smpl.assign(body, body + size);
    if (id == "LIST") chunks.info.assign(body, body + size);
    if (id == "data") chunks.dataBytes = size;
    // RIFF pads a body of odd length with one byte that its size does not count: a body of 5 bytes
    // moves on by 8 + 5 + 1 = 14. Without the pad, each later header would be read one byte off.
    at += 8 + size + (size & 1);
  }
  return chunks;
}

// The texts of an INFO list: each subchunk's id and its text, up to its
// first NUL.
std::map<std::string, std::string> infoTexts(const std::vector<std::uint8_t>& list) {
  std::map<std::string, std::string> texts;
  // The walk starts after the 4 bytes "INFO" that open the body, and goes on like the one over the
  // file's chunks.
  for (std::size_t at = 4; at + 8 <= list.size();) {
    const std::uint32_t size = word(list, at + 4);
    const std::string id(list.begin() + static_cast<std::ptrdiff_t>(at),
                         list.begin() + static_cast<std::ptrdiff_t>(at + 4));
    // The end is held to the list's own, so a size that reaches past it gives a shorter text and
    // not a read beyond the vector.
    std::string text(list.begin() + static_cast<std::ptrdiff_t>(at + 8),
                     list.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(list.size(), at + 8 + size)));
    // INFO texts are stored with a closing NUL, which would make a comparison with a plain string
    // fail. With no NUL in it, find returns npos and the text is kept whole.
    texts[id] = text.substr(0, text.find('\0'));
    // The same padding to an even length as for the file's chunks: with its NUL, "E1M1" is 5
    // bytes, and a pad byte follows it.
    at += 8 + size + (size & 1);
  }
  return texts;
}

// Reads a whole file at once into a vector sized beforehand. For a path that does not exist
// file_size throws, which GoogleTest reports as a failure of the running test.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // The ASSERT macros return without a value and so cannot be used in a function that returns one;
  // the failure is recorded here and the next line leaves by hand.
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return {};
  // A short read is recorded as a failure, since the rest of the vector would stay zero and could
  // pass for file content.
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  return bytes;
}

// Renders the same score at both rates and takes the WAV file apart by hand: the sound's length,
// the loop in the smpl chunk and the texts in the LIST chunk must all agree with the numbers
// worked out for oddScore.
TEST(WavLoop, SmplChunkHoldsOneForwardLoopOverThePassAndInfoTheTags) {
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  // This archive holds a single score, so its track number is 1, not the 2 of the cases with
  // D_INTRO.
  dir.write("EPI1.WAD", makeWad({{"D_E1M1", oddScore()}}));
  RunSetup setup;
  setup.workingDirectory = dir.path();
  for (const int rate : {44100, 48000}) {
    // Both rates write e.wav, so the second round needs -f to replace the file the first one left.
    const RunResult run = runBinary(kPlayer,
                                    {"--bank=bank.op2", "--loop-tags", "-f", "--album=Knee-Deep",
                                     "--sample-rate=" + std::to_string(rate), "-o", "e.wav", "EPI1.WAD:D_E1M1"},
                                    setup);
    ASSERT_EQ(run.status, 0) << run.err;
    const Chunks chunks = chunksOf(fileBytes(dir.path() / "e.wav"));
    // The same loop points as in the tag tests: one pass for the start, two passes for the end,
    // each rounded to a whole frame.
    const std::uint32_t start = rate == 44100 ? 66465 : 72343;
    const std::uint32_t end = rate == 44100 ? 132930 : 144686;
    // The data ends at the loop's end: 4 bytes a stereo frame.
    EXPECT_EQ(chunks.dataBytes, end * 4) << rate;
    // 36 bytes of sampler fields, one loop of 24: its cue 0, type 0
    // (forward), the first and the last frame in it, fraction 0, for ever.
    ASSERT_EQ(chunks.smpl.size(), 60u) << rate;
    // The smpl fields are 4 bytes each, so offset 12 is the fourth field and 28 the eighth.
    EXPECT_EQ(word(chunks.smpl, 12), 60u);  // the unity note
    EXPECT_EQ(word(chunks.smpl, 28), 1u);   // loops
    // The loop's record follows the 36 bytes of fixed fields, and its six numbers of 4 bytes end
    // at 60, the size checked above.
    const std::uint32_t loop[6] = {word(chunks.smpl, 36), word(chunks.smpl, 40), word(chunks.smpl, 44),
                                   word(chunks.smpl, 48), word(chunks.smpl, 52), word(chunks.smpl, 56)};
    EXPECT_EQ(loop[0], 0u);
    EXPECT_EQ(loop[1], 0u);
    EXPECT_EQ(loop[2], start) << rate;
    // A smpl loop names its last frame, while LOOP_END names the frame after it. At 44100 Hz the
    // chunk must therefore say 132929 where the tag says 132930.
    EXPECT_EQ(loop[3], end - 1) << rate;
    EXPECT_EQ(loop[4], 0u);
    EXPECT_EQ(loop[5], 0u);
    EXPECT_EQ(std::string(chunks.info.begin(), chunks.info.begin() + 4), "INFO");
    const std::map<std::string, std::string> info = infoTexts(chunks.info);
    // Four texts and no more: the lump's name and the loop points have no text of their own in the
    // list.
    EXPECT_EQ(info.size(), 4u);
    // at() throws for an id that is not there, so a missing text fails the test, where operator[]
    // would quietly add an empty one.
    EXPECT_EQ(info.at("INAM"), "E1M1");
    // The album given on the command line takes the place of the archive's name, EPI1.
    EXPECT_EQ(info.at("IPRD"), "Knee-Deep");
    EXPECT_EQ(info.at("ITRK"), "1");
    // libsndfile adds its own name to the software's.
    EXPECT_TRUE(info.at("ISFT").starts_with("scorevue " + std::string(kPackageVersion) +
                                            ", synth opl, driver doom-1.9, bank bank.op2"))
        << info.at("ISFT");
  }
}

// Follows the title, album and track number from each place they can come from: a map's lump,
// another lump, a file of its own, the options, and output sent to a pipe. --loop-tags is never
// given, so no LOOP line may appear in any reading.
TEST(Tags, TitlesFromMapsLumpsFilesAndOptionsWithTheArchivesOrder) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << "python3-mutagen is missing";
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  // The order in the archive gives the track numbers 1, 2 and 3 expected below.
  dir.write("heretic.wad",
            makeWad({{"MUS_E2M3", heldNote(0, 50)}, {"D_RUNNIN", heldNote(0, 52)}, {"D_E1M10", heldNote(0, 54)}}));
  dir.write("Song.mus", heldNote(0, 56));
  RunSetup setup;
  setup.workingDirectory = dir.path();
  // The last line of each expected reading; the runs differ in input and format but share this
  // synth, driver and bank.
  const std::string encoder =
      "ENCODER=scorevue " + std::string(kPackageVersion) + ", synth opl3, driver doom-1.9, bank bank.op2\n";
  // An input with several scores makes -o a folder: each score becomes a file in it, named after
  // its lump with the format's extension.
  ASSERT_EQ(
      runBinary(kPlayer, {"--bank=bank.op2", "--synth=opl3", "-q", "-t", "ogg", "-o", "all", "heretic.wad"}, setup)
          .status,
      0);
  // The MUS_ prefix is dropped from a map's title just as D_ is, while LUMP keeps the full name.
  EXPECT_EQ(mutagenTags(dir.path() / "all/MUS_E2M3.ogg"),
            "OggVorbis 44100\nTITLE=E2M3\nALBUM=heretic\nTRACKNUMBER=1\nLUMP=MUS_E2M3\n" + encoder);
  // RUNNIN does not have the form of a map's name, so the title is the lump's name with its
  // prefix.
  EXPECT_EQ(mutagenTags(dir.path() / "all/D_RUNNIN.ogg"),
            "OggVorbis 44100\nTITLE=D_RUNNIN\nALBUM=heretic\nTRACKNUMBER=2\nLUMP=D_RUNNIN\n" + encoder);
  // Five letters after D_ are no map.
  EXPECT_EQ(mutagenTags(dir.path() / "all/D_E1M10.ogg"),
            "OggVorbis 44100\nTITLE=D_E1M10\nALBUM=heretic\nTRACKNUMBER=3\nLUMP=D_E1M10\n" + encoder);
  // A file of its own: its name, no lump, album or place; --title and
  // --album say what they are given; a lump named alone keeps its place.
  ASSERT_EQ(runBinary(kPlayer, {"--bank=bank.op2", "--synth=opl3", "-o", "a.opus", "Song.mus"}, setup).status, 0);
  EXPECT_EQ(mutagenTags(dir.path() / "a.opus"), "OggOpus -\nTITLE=Song\n" + encoder);
  // The options replace the title and the album; the track number and the lump still come from the
  // archive. The title's Ü must come back from the file as the same UTF-8 text.
  ASSERT_EQ(runBinary(kPlayer,
                      {"--bank=bank.op2", "--synth=opl3", "--title=Running Ü", "--album=Mine", "-o", "b.flac",
                       "heretic.wad:D_RUNNIN"},
                      setup)
                .status,
            0);
  EXPECT_EQ(mutagenTags(dir.path() / "b.flac"),
            "FLAC 44100\nTITLE=Running Ü\nALBUM=Mine\nTRACKNUMBER=2\nLUMP=D_RUNNIN\n" + encoder);
  // Standard output gets its tags too.
  const RunResult piped =
      runBinary(kPlayer, {"--bank=bank.op2", "--synth=opl3", "-t", "ogg", "-o", "-", "heretic.wad:D_RUNNIN"}, setup);
  ASSERT_EQ(piped.status, 0) << piped.err;
  // The captured output is stored as a file because the tag reader takes a path.
  dir.write("piped.ogg", std::vector<std::uint8_t>(piped.out.begin(), piped.out.end()));
  EXPECT_EQ(mutagenTags(dir.path() / "piped.ogg"),
            "OggVorbis 44100\nTITLE=D_RUNNIN\nALBUM=heretic\nTRACKNUMBER=2\nLUMP=D_RUNNIN\n" + encoder);
}

// With a SoundFont the ENCODER text names no driver and no bank, and gives the SoundFont's file
// name without its folder.
TEST(Tags, SoundFontRendersNameTheSoundFont) {
  if (!std::filesystem::exists(kTestSoundfont) || !std::filesystem::exists(kPython))
    GTEST_SKIP() << kTestSoundfont << " or python3-mutagen is missing";
  TempDir dir;
  dir.write("Song.mus", heldNote(0, 56));
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runBinary(
      kPlayer, {"--synth=soundfont", "--soundfont=" + std::string(kTestSoundfont), "-o", "s.ogg", "Song.mus"}, setup);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(mutagenTags(dir.path() / "s.ogg"), "OggVorbis 44100\nTITLE=Song\nENCODER=scorevue " +
                                                   std::string(kPackageVersion) +
                                                   ", synth soundfont, soundfont TimGM6mb.sf2\n");
}

// Encodes one score at three qualities in each of the two lossy formats and compares the sizes of
// the files.
TEST(Quality, ALowerQualityMakesASmallerFile) {
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  dir.write("Song.mus", heldNote(0, 56));
  RunSetup setup;
  setup.workingDirectory = dir.path();
  for (const char* type : {"ogg", "opus"}) {
    // Started afresh for each format, so Vorbis sizes are compared with Vorbis sizes and Opus with
    // Opus.
    std::vector<std::uintmax_t> sizes;
    for (const char* quality : {"0", "6", "10"}) {
      // Names such as ogg0 have no extension, so it is -t that picks the format; each run has its
      // own name and needs no leave to overwrite.
      const std::string file = std::string(type) + quality;
      ASSERT_EQ(
          runBinary(kPlayer,
                    {"--bank=bank.op2", "-t", type, std::string("--quality=") + quality, "-o", file, "Song.mus"}, setup)
              .status,
          0);
      sizes.push_back(std::filesystem::file_size(dir.path() / file));
    }
    // Both steps must be strict: a quality that was ignored would give three equal sizes and fail
    // here.
    EXPECT_LT(sizes[0], sizes[1]) << type;
    EXPECT_LT(sizes[1], sizes[2]) << type;
  }
}

// One row of the table of errors: the command line after --bank, and what the program must answer.
struct Refusal {
  const char* name;
  std::vector<std::string> arguments;  // the FILE arguments included
  // In the table, 3 goes with a command line that is refused and 2 with a file that cannot be
  // written.
  int status;
  std::string err;  // the whole standard error
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Runs one failing command line in a prepared folder, then lists the folder to show that the
// failure left no output, whole or partial, and did not touch a file that was there.
TEST_P(Refusals, SayWhyAndLeaveNothing) {
  const Refusal& c = GetParam();
  if (std::string(c.name) == "LockedFolder" && ::geteuid() == 0)
    GTEST_SKIP() << "run as root, whom permissions do not stop; NotAFolder is tested";
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  dir.write("score.mus", oddScore());
  dir.write("two.wad", makeWad({{"D_E1M1", oddScore()}, {"D_E1M2", oddScore()}}));
  dir.write("exists.ogg", {'x'});
  std::filesystem::create_directory(dir.path() / "locked");
  // Without the write permission nothing can be created in the folder. Read and execute stay,
  // because the listing below has to enter it and would otherwise throw.
  std::filesystem::permissions(dir.path() / "locked",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::vector<std::string> arguments = {"--bank=bank.op2"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  RunSetup setup;
  setup.workingDirectory = dir.path();
  // This case runs under a limit on file size, so a write past 20000 bytes fails with "File too
  // large" without a disk having to be full.
  if (std::string(c.name) == "FullDisk") setup.fileSizeLimit = 20000;
  const RunResult run = runBinary(kPlayer, arguments, setup);
  // EXPECT and not ASSERT: after a wrong status the listing below is still checked and the
  // permissions are still given back.
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  // Only the inputs are left, unchanged.
  std::vector<std::string> left;
  // The walk goes into subfolders, so a partial file in locked/ would be found too, and hidden
  // files are listed like others.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    left.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bank.op2", "exists.ogg", "locked", "score.mus", "two.wad"}));
  // It was written with one byte, so any other size means that a run wrote into it.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "exists.ogg"), 1u);
  // Deleting a file inside a folder needs write permission on that folder, so the full rights come
  // back before `dir` goes out of scope.
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_all);
}

// The clashes with --loop-tags are tried with it before and after the other option, and the
// message names it first either way. A trailing slash makes -o a folder, which is how the
// LockedFolder and NotAFolder cases come to name score.opus. Writes to /dev/full fail with "No
// space left on device".
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(Refusal{"LoopTagsAndLoops",
                              {"--loop-tags", "--loops=2", "score.mus"},
                              3,
                              "scoreplay: --loop-tags and --loops contradict each other\n"
                              "Try 'scoreplay --help' for more information.\n"},
                      Refusal{"LoopTagsAndOneLoop",
                              {"--loops=1", "--loop-tags", "score.mus"},
                              3,
                              "scoreplay: --loop-tags and --loops contradict each other\n"
                              "Try 'scoreplay --help' for more information.\n"},
                      Refusal{"LoopTagsAndTo",
                              {"--loop-tags", "--to=1", "score.mus"},
                              3,
                              "scoreplay: --loop-tags and --to contradict each other\n"
                              "Try 'scoreplay --help' for more information.\n"},
                      Refusal{"LoopTagsAndFade",
                              {"--fade=1", "--loop-tags", "score.mus"},
                              3,
                              "scoreplay: --loop-tags and --fade contradict each other\n"
                              "Try 'scoreplay --help' for more information.\n"},
                      Refusal{"LoopTagsAndFrom",
                              {"--loop-tags", "--from=0.5", "score.mus"},
                              3,
                              "scoreplay: --loop-tags and --from contradict each other\n"
                              "Try 'scoreplay --help' for more information.\n"},
                      Refusal{"OpusAt44100",
                              {"--sample-rate=44100", "-o", "a.opus", "score.mus"},
                              3,
                              "scoreplay: opus is written at 48000 samples per second, not 44100\n"
                              "Try 'scoreplay --help' for more information.\n"},
                      Refusal{"QualityOfFlac",
                              {"--quality=3", "-t", "flac", "score.mus"},
                              3,
                              "scoreplay: --quality is for ogg and opus\n"
                              "Try 'scoreplay --help' for more information.\n"},
                      Refusal{"QualityOutOfRange",
                              {"--quality=11", "-t", "ogg", "score.mus"},
                              3,
                              "scoreplay: --quality wants a number from 0 to 10, not '11'\n"
                              "Try 'scoreplay --help' for more information.\n"},
                      Refusal{"TitleOfTwo",
                              {"--title=X", "-o", "out", "two.wad"},
                              3,
                              "scoreplay: --title names one score, not 2\n"
                              "Try 'scoreplay --help' for more information.\n"},
                      Refusal{"ExistingOutput",
                              {"--loop-tags", "-o", "exists.ogg", "score.mus"},
                              2,
                              "score.mus: error: exists.ogg exists (use --force to overwrite it)\n"},
                      Refusal{"LockedFolder",
                              {"--loop-tags", "-t", "opus", "-o", "locked/", "score.mus"},
                              2,
                              "score.mus: error: cannot write locked/score.opus: Permission denied\n"},
                      Refusal{"NotAFolder",
                              {"--loop-tags", "-t", "opus", "-o", "exists.ogg/", "score.mus"},
                              2,
                              "score.mus: error: cannot write exists.ogg/score.opus: Not a directory\n"},
                      Refusal{"FullDisk",
                              {"--loop-tags", "-o", "big.flac", "score.mus"},
                              2,
                              "score.mus: error: cannot write big.flac: File too large\n"},
                      Refusal{"DeviceFull",
                              {"--loop-tags", "-o", "/dev/full", "-t", "ogg", "score.mus"},
                              2,
                              "score.mus: error: cannot write /dev/full: No space left on device\n"}));

// The disk fills while the tags go in, after the sound is written: a
// tagged FLAC or OGG Vorbis file is larger than libsndfile's untagged one
// by its comments. (libsndfile's Opus file is no smaller than the tagged
// one, so its tags never meet a full disk first.)
TEST(Tagging, AFullDiskWhileTaggingLeavesNothing) {
  TempDir dir;
  dir.write("bank.op2", makeTestGenmidi());
  dir.write("score.mus", oddScore());
  RunSetup setup;
  setup.workingDirectory = dir.path();
  // Each format gets two runs: one without a limit to learn the tagged file's size, and one whose
  // limit is a byte below it.
  for (const char* file : {"a.ogg", "a.flac"}) {
    ASSERT_EQ(runBinary(kPlayer, {"--bank=bank.op2", "--loop-tags", "-o", file, "score.mus"}, setup).status, 0);
    const std::uintmax_t tagged = std::filesystem::file_size(dir.path() / file);
    // The second run has no --force, so the first file must go or the run would stop at "exists"
    // before it wrote anything.
    std::filesystem::remove(dir.path() / file);
    RunSetup full = setup;
    // One byte too few for the finished file. This relies on both runs producing a file of the
    // same size.
    full.fileSizeLimit = tagged - 1;
    const RunResult run = runBinary(kPlayer, {"--bank=bank.op2", "--loop-tags", "-o", file, "score.mus"}, full);
    EXPECT_EQ(run.status, 2) << file;
    // The words "the tags of" show that the failure came in the tagging step; a failure while the
    // sound is written has a message without them.
    EXPECT_EQ(run.err, "score.mus: error: cannot write the tags of " + std::string(file) + ": File too large\n");
    std::vector<std::string> left;
    // Hidden files are listed too, so a temporary file left by the tagging would show up in the
    // comparison.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"bank.op2", "score.mus"})) << file;
  }
}

}  // namespace
}  // namespace scorevue::testing
