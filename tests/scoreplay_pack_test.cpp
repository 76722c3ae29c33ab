// scoreplay's soundtracks: music packs (the cfg's digests against Python's
// hashlib, the PK3 listed by unzip, each file's tags and loop read by
// mutagen and its frames by oggdec, opusdec and sox), what keeps a pack from being written
// with nothing left behind, --play through SDL's file-writing audio driver
// against the same render as a WAV file, and the progress line on a pty.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "digest/sha1.h"
#include "support/player_runs.h"
#include "support/smf_writer.h"
#include "support/tag_reading.h"
#include "support/wad_writer.h"

namespace scorevue::testing {
namespace {

namespace fs = std::filesystem;

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), got);
  ::pclose(pipe);
  return out;
}

// Python's SHA-1 of a file's bytes.
std::string hashlibSha1(const fs::path& file) {
  std::string digest = commandOutput(
      "python3 -c 'import hashlib,sys; print(hashlib.sha1(open(sys.argv[1],\"rb\")"
      ".read()).hexdigest())' '" +
      file.string() + "'");
  if (!digest.empty() && digest.back() == '\n') digest.pop_back();
  return digest;
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(Sha1, AgreesWithHashlibAcrossTheBlockEdges) {
  TempDir dir;
  for (std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u, 200000u}) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + size);
    const fs::path file = dir.write("bytes", bytes);
    EXPECT_EQ(sha1Hex(bytes), hashlibSha1(file)) << size << " bytes";
    // Added in uneven pieces, the same.
    Sha1 pieces;
    for (std::size_t at = 0; at < size;) {
      const std::size_t piece = std::min<std::size_t>(size - at, 1 + at % 71);
      pieces.add(std::span(bytes.data() + at, piece));
      at += piece;
    }
    EXPECT_EQ(hexText(pieces.finish()), sha1Hex(bytes)) << size << " bytes in pieces";
  }
  EXPECT_EQ(sha1Hex(std::vector<std::uint8_t>{'a', 'b', 'c'}), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// A WAD of the sine bank and three scores, the second of the same bytes as the first.
struct PackInput {
  TempDir dir;
  std::vector<std::uint8_t> one = heldNote(0, 60);
  std::vector<std::uint8_t> three = heldNote(1, 72);
  PackInput() {
    dir.write("MUSIC.WAD",
              makeWad({{"GENMIDI", makeTestGenmidi()}, {"D_ONE", one}, {"D_TWO", one}, {"D_THREE", three}}));
    dir.write("one.mus", one);
    dir.write("three.mus", three);
  }
  RunResult run(const std::vector<std::string>& arguments, const RunSetup& base = {}) const {
    RunSetup setup = base;
    setup.workingDirectory = dir.path();
    setup.timeoutMilliseconds = 120000;
    return runBinary(kPlayer, arguments, setup);
  }
};

// Each file as --loop-tags makes it: the score's 210 ticks at 140 a second
// are 66150 frames at 44100 Hz and 72000 at 48000; the file is two passes,
// looping over the second, with no tail.
std::string loopTags(std::uint32_t pass) {
  return "LOOP_START=" + std::to_string(pass) + "\nLOOPSTART=" + std::to_string(pass) +
         "\nLOOPLENGTH=" + std::to_string(pass) + "\nLOOP_END=" + std::to_string(2 * pass) + "\n";
}

// The tags every file of the pack gets, after its TITLE: the archive's
// name, the first lump's place in it and name, the renderer.
std::string packTags(const std::string& lump, int place) {
  return "TITLE=" + lump + "\nALBUM=MUSIC\nTRACKNUMBER=" + std::to_string(place) + "\nLUMP=" + lump +
         "\nENCODER=scorevue " + std::string(kPackageVersion) +
         ", synth opl, driver doom-1.9, bank MUSIC.WAD:GENMIDI\n";
}

TEST(MusicPack, OneLoopTaggedOggPerContentACfgByDigestAndAPk3OfEveryLump) {
  if (!haveTagReaders()) GTEST_SKIP() << "vorbis-tools, opus-tools, sox or python3-mutagen is missing";
  PackInput input;
  const RunResult run = input.run({"--pack=pack", "--pack-pk3", "MUSIC.WAD"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "MUSIC.WAD: note: instrument bank MUSIC.WAD:GENMIDI\n"
            "MUSIC.WAD: note: 3 scores in pack/MUSIC.cfg\n");
  const fs::path pack = input.dir.path() / "pack";
  EXPECT_EQ(namesIn(pack), (std::set<std::string>{"D_ONE.ogg", "D_THREE.ogg", "MUSIC.cfg", "MUSIC-music.pk3"}));
  const std::string one = hashlibSha1(input.dir.path() / "one.mus");
  const std::string three = hashlibSha1(input.dir.path() / "three.mus");
  EXPECT_EQ(readText(pack / "MUSIC.cfg"),
            "# Music pack for MUSIC.WAD, made by scoreplay " + std::string(kPackageVersion) +
                ", doom-1.9 opl\n"
                "# SHA1 hash = filename\n" +
                one + " = D_ONE.ogg  # MUSIC.WAD:D_ONE\n" + one + " = D_ONE.ogg  # MUSIC.WAD:D_TWO\n" + three +
                " = D_THREE.ogg  # MUSIC.WAD:D_THREE\n");
  // Each file tagged as the first lump it is the file of, looping over its
  // second pass, and ending there.
  EXPECT_EQ(mutagenTags(pack / "D_ONE.ogg"), "OggVorbis 44100\n" + packTags("D_ONE", 1) + loopTags(66150));
  EXPECT_EQ(mutagenTags(pack / "D_THREE.ogg"), "OggVorbis 44100\n" + packTags("D_THREE", 3) + loopTags(66150));
  EXPECT_EQ(decodedFrames(pack / "D_THREE.ogg", "OggVorbis"), 2u * 66150);
  // Every lump in the PK3 under its own name, the bytes of its file.
  const std::string listing = commandOutput("cd '" + pack.string() + "' && unzip -Z1 MUSIC-music.pk3");
  EXPECT_EQ(listing, "music/D_ONE.ogg\nmusic/D_TWO.ogg\nmusic/D_THREE.ogg\n");
  EXPECT_EQ(commandOutput("cd '" + pack.string() +
                          "' && unzip -p MUSIC-music.pk3 music/D_TWO.ogg | cmp - D_ONE.ogg && echo same"),
            "same\n");
  EXPECT_EQ(commandOutput("cd '" + pack.string() + "' && unzip -tq MUSIC-music.pk3"),
            "No errors detected in compressed data of MUSIC-music.pk3.\n");
  // A second run is refused without --force, and writes over with it.
  const RunResult again = input.run({"--pack=pack", "MUSIC.WAD"});
  EXPECT_EQ(again.status, 2);
  const RunResult forced = input.run({"-q", "-f", "--pack=pack", "MUSIC.WAD"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.err, "");
}

// A MIDI lump is a music lump too: rendered as the game's score of it,
// named in the cfg by the digest of its own (MIDI) bytes.
TEST(MusicPack, TakesMidiLumpsByTheirOwnBytes) {
  if (!haveTagReaders()) GTEST_SKIP() << "vorbis-tools, opus-tools, sox or python3-mutagen is missing";
  TempDir dir;
  const std::vector<std::uint8_t> midi =
      smf("00 00 00 01 00 46", {"00 90 3C 64  46 80 3C 40  00 90 40 50  46 80 40 40  00 FF 2F 00"});
  dir.write("MIDI.WAD", makeWad({{"GENMIDI", makeTestGenmidi()}, {"D_MIDI", midi}}));
  dir.write("midi.mid", midi);
  RunSetup setup;
  setup.workingDirectory = dir.path();
  const RunResult run = runBinary(kPlayer, {"-q", "--pack=pack", "MIDI.WAD"}, setup);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(namesIn(dir.path() / "pack"), (std::set<std::string>{"D_MIDI.ogg", "MIDI.cfg"}));
  const std::string cfg = readText(dir.path() / "pack" / "MIDI.cfg");
  EXPECT_NE(cfg.find("\n" + hashlibSha1(dir.path() / "midi.mid") + " = D_MIDI.ogg  # MIDI.WAD:D_MIDI\n"),
            std::string::npos)
      << cfg;
  const std::string tags = mutagenTags(dir.path() / "pack" / "D_MIDI.ogg");
  EXPECT_NE(tags.find("TITLE=D_MIDI\nALBUM=MIDI\nTRACKNUMBER=1\nLUMP=D_MIDI\n"), std::string::npos) << tags;
  EXPECT_NE(tags.find("LOOPLENGTH="), std::string::npos) << tags;
}

struct PackFormat {
  const char* name;
  std::vector<std::string> arguments;  // before the WAD
  std::string file;                    // D_THREE's, in the pack
  std::string tags;                    // mutagen's whole reading
  std::uint64_t frames;                // decoded
};
void PrintTo(const PackFormat& c, std::ostream* os) { *os << c.name; }

class PackFormats : public ::testing::TestWithParam<PackFormat> {};

TEST_P(PackFormats, LoopTaggedInTheFormatTNames) {
  if (!haveTagReaders()) GTEST_SKIP() << "vorbis-tools, opus-tools, sox or python3-mutagen is missing";
  const PackFormat& c = GetParam();
  PackInput input;
  std::vector<std::string> arguments = {"-q", "--pack=pack"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  arguments.push_back("MUSIC.WAD");
  const RunResult run = input.run(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path pack = input.dir.path() / "pack";
  const std::string extension = fs::path(c.file).extension().string();
  EXPECT_EQ(namesIn(pack), (std::set<std::string>{"D_ONE" + extension, c.file, "MUSIC.cfg"}));
  EXPECT_NE(readText(pack / "MUSIC.cfg").find(" = " + c.file + "  # MUSIC.WAD:D_THREE\n"), std::string::npos);
  EXPECT_EQ(mutagenTags(pack / c.file), c.tags);
  EXPECT_EQ(decodedFrames(pack / c.file, c.tags.substr(0, c.tags.find(' '))), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackFormats,
    ::testing::Values(PackFormat{"Flac",
                                 {"-t", "flac"},
                                 "D_THREE.flac",
                                 "FLAC 44100\n" + packTags("D_THREE", 3) + loopTags(66150),
                                 2 * 66150},
                      PackFormat{"Opus",
                                 {"-t", "opus"},
                                 "D_THREE.opus",
                                 "OggOpus -\n" + packTags("D_THREE", 3) + loopTags(72000),
                                 2 * 72000},
                      PackFormat{"OggAt48k",
                                 {"--sample-rate=48000", "--quality=3"},
                                 "D_THREE.ogg",
                                 "OggVorbis 48000\n" + packTags("D_THREE", 3) + loopTags(72000),
                                 2 * 72000},
                      PackFormat{"FlacAlbum",
                                 {"-t", "flac", "--album=Hell on Earth"},
                                 "D_THREE.flac",
                                 "FLAC 44100\nTITLE=D_THREE\nALBUM=Hell on Earth\nTRACKNUMBER=3\nLUMP=D_THREE\n"
                                 "ENCODER=scorevue " +
                                     std::string(kPackageVersion) +
                                     ", synth opl, driver doom-1.9, bank MUSIC.WAD:GENMIDI\n" + loopTags(66150),
                                 2 * 66150}));

// In WAV the loop is a smpl chunk, read here by Python's own RIFF walk:
// the loop's first and last frame, and the data's frames.
TEST(MusicPack, WavHoldsTheLoopInASmplChunk) {
  if (!haveTagReaders()) GTEST_SKIP() << "sox or python3 is missing";
  PackInput input;
  const RunResult run = input.run({"-q", "--pack=pack", "-t", "wav", "MUSIC.WAD"});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path file = input.dir.path() / "pack" / "D_THREE.wav";
  const RunResult smpl = runBinary(kPython, {"-c",
                                             "import struct, sys\n"
                                             "b = open(sys.argv[1], 'rb').read()\n"
                                             "at = 12\n"
                                             "while at + 8 <= len(b):\n"
                                             "  name, size = struct.unpack('<4sI', b[at:at + 8])\n"
                                             "  if name == b'smpl':\n"
                                             "    print(*struct.unpack('<8I', b[at + 8 + 28:at + 8 + 60]))\n"
                                             "  at += 8 + size + (size & 1)\n",
                                             file.string()});
  ASSERT_EQ(smpl.status, 0) << smpl.err;
  // One loop (no sampler data): cue 0, forward, from the second pass's
  // first frame to the file's last, no fraction, for ever.
  EXPECT_EQ(smpl.out, "1 0 0 0 66150 132299 0 0\n");
  EXPECT_EQ(decodedFrames(file, "WAV"), 2u * 66150);
}

struct Refused {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string err;  // the whole of standard error
};
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class PackRefusals : public ::testing::TestWithParam<Refused> {};

TEST_P(PackRefusals, SayWhyAndLeaveNothingWritten) {
  const Refused& c = GetParam();
  PackInput input;
  fs::create_directory(input.dir.path() / "pack");
  input.dir.write("pack/OLD.cfg", {'x'});
  input.dir.write("pack/D_THREE.ogg", {'y'});
  input.dir.write("file", {'z'});
  RunSetup setup;
  if (std::string(c.name) == "FullDisk") setup.fileSizeLimit = 100000;
  const RunResult run = input.run(c.arguments, setup);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(namesIn(input.dir.path() / "pack"), (std::set<std::string>{"OLD.cfg", "D_THREE.ogg"}));
  EXPECT_EQ(fs::file_size(input.dir.path() / "pack" / "D_THREE.ogg"), 1u);
}

const std::string kNothing = "scoreplay: error: no music pack was made: nothing was written\n";
const std::string kUsage = "Try 'scoreplay --help' for more information.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PackRefusals,
    ::testing::Values(
        Refused{"ExistingFile",
                {"--pack=pack", "MUSIC.WAD"},
                2,
                "MUSIC.WAD: note: instrument bank MUSIC.WAD:GENMIDI\n"
                "MUSIC.WAD:D_THREE: error: pack/D_THREE.ogg exists (use --force to overwrite it)\n" +
                    kNothing},
        Refused{"NotAnArchive",
                {"--pack=pack", "-t", "flac", "MUSIC.WAD", "one.mus"},
                2,
                "MUSIC.WAD: note: instrument bank MUSIC.WAD:GENMIDI\n"
                "one.mus: error: not a WAD or PK3 archive: a music pack is made of archives\n" +
                    kNothing},
        Refused{"FolderUnderAFile",
                {"--pack=file/pack", "MUSIC.WAD"},
                2,
                "scoreplay: error: cannot make the folder file/pack: Not a directory\n"},
        Refused{"FullDisk",
                {"--pack=pack", "-f", "-t", "wav", "MUSIC.WAD"},
                2,
                "MUSIC.WAD: note: instrument bank MUSIC.WAD:GENMIDI\n"
                "MUSIC.WAD:D_ONE: error: cannot write pack/D_ONE.wav: File too large\n"
                "MUSIC.WAD:D_THREE: error: cannot write pack/D_THREE.wav: File too large\n"
                "scoreplay: error: no music pack was made: the files made for it are removed\n"},
        Refused{"Pk3WithoutPack", {"--pack-pk3", "MUSIC.WAD"}, 3, "scoreplay: --pack-pk3 goes with --pack\n" + kUsage},
        Refused{"Loops",
                {"--pack=pack", "--loops=3", "MUSIC.WAD"},
                3,
                "scoreplay: --pack loops each file as the game does: --loops does not go with it\n" + kUsage},
        Refused{"Fade",
                {"--pack=pack", "--fade=2", "MUSIC.WAD"},
                3,
                "scoreplay: --pack renders each score whole: --from, --to and --fade do not go with it\n" + kUsage},
        Refused{"Output",
                {"--pack=pack", "-o", "x", "MUSIC.WAD"},
                3,
                "scoreplay: --pack writes into its own folder: -o does not go with it\n" + kUsage},
        Refused{"Title",
                {"--pack=pack", "--title=One", "MUSIC.WAD"},
                3,
                "scoreplay: --title names one score: a music pack holds every score of its archives\n" + kUsage},
        Refused{"RegisterLog",
                {"--pack=pack", "-t", "vgm", "MUSIC.WAD"},
                3,
                "scoreplay: --pack writes sound files: -t vgm is no sound file\n" + kUsage},
        Refused{"QualityOfFlac",
                {"--pack=pack", "-t", "flac", "--quality=3", "MUSIC.WAD"},
                3,
                "scoreplay: --quality is for ogg and opus\n" + kUsage},
        Refused{"PlayWithLoopTags",
                {"--play", "--loop-tags", "MUSIC.WAD"},
                3,
                "scoreplay: --play writes no file: --loop-tags, --quality, --title and --album do not go with it\n" +
                    kUsage},
        Refused{"PlayAndPack",
                {"--pack=pack", "--play", "MUSIC.WAD"},
                3,
                "scoreplay: --play and --pack cannot go together\n" + kUsage}));

// --play through SDL's disk driver: the samples played are the WAV file's,
// then silence only.
TEST(Play, TheSoundOutputGetsTheRendersSamples) {
  PackInput input;
  ASSERT_EQ(input.run({"-q", "--bank=MUSIC.WAD", "-t", "wav", "-o", "three.wav", "three.mus"}).status, 0);
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", (input.dir.path() / "played.raw").c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  const RunResult run = input.run({"-q", "--bank=MUSIC.WAD", "--play", "three.mus"});
  ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(run.status, 0) << run.err;
  const Sound wav = readSound(input.dir.path() / "three.wav");
  ASSERT_TRUE(wav.read);
  const std::string raw = readText(input.dir.path() / "played.raw");
  ASSERT_GE(raw.size(), wav.samples.size() * 2);
  std::size_t mismatched = 0;
  for (std::size_t i = 0; i < wav.samples.size(); ++i) {
    const auto played = static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                                  static_cast<std::uint8_t>(raw[2 * i + 1]) << 8);
    const auto written = static_cast<std::int16_t>(std::lround(wav.samples[i] * 32768.0f));
    mismatched += played != written;
  }
  EXPECT_EQ(mismatched, 0u);
  EXPECT_EQ(raw.find_first_not_of('\0', wav.samples.size() * 2), std::string::npos);
  // No position line on a pipe (SDL says which driver it writes through).
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
}

// The progress line, on a pty: counts, the current score, time left,
// and cleared at the end; none on a pipe or with -q. The job is three
// minutes of music, some seconds of work.
TEST(SlowProgress, ShownOnATerminalForALongJobOnly) {
  TempDir dir;
  std::vector<LumpBytes> lumps = {{"GENMIDI", makeTestGenmidi()}};
  for (int i = 0; i < 6; ++i) {
    ScoreWriter writer;
    writer.play(0, 50 + i, 127);
    for (int t = 0; t < 30; ++t) writer.wait(140).play(1, 60 + t % 12, 100).wait(1).release(1, 60 + t % 12);
    lumps.push_back({"D_LONG" + std::to_string(10 + i), writer.release(0, 50 + i).bytes()});
  }
  dir.write("LONG.WAD", makeWad(lumps));
  const std::string script =
      "import os,pty,sys,subprocess\n"
      "m,s=pty.openpty()\n"
      "p=subprocess.Popen(sys.argv[1:],stderr=s,stdout=subprocess.DEVNULL)\n"
      "os.close(s)\n"
      "out=b''\n"
      "while True:\n"
      "  try: b=os.read(m,4096)\n"
      "  except OSError: break\n"
      "  if not b: break\n"
      "  out+=b\n"
      "p.wait()\n"
      "sys.stdout.write(repr(out)+' '+str(p.returncode))\n";
  dir.write("watch_stderr.py", std::vector<std::uint8_t>(script.begin(), script.end()));
  const std::string command =
      "cd '" + dir.path().string() + "' && python3 watch_stderr.py " + kPlayer.string() + " -j 1 -f -o out ";
  const std::string shown = commandOutput(command + "LONG.WAD");
  EXPECT_NE(shown.find("/6  LONG.WAD:D_LONG"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" left"), std::string::npos) << shown;
  // The notes on lines of their own, the line cleared at the end.
  EXPECT_NE(shown.find("LONG.WAD: note: instrument bank LONG.WAD:GENMIDI"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\\r' 0"), std::string::npos) << shown;
  const std::string quiet = commandOutput(command + "-q LONG.WAD");
  EXPECT_EQ(quiet, "b'' 0");
  RunSetup setup;
  setup.workingDirectory = dir.path();
  setup.timeoutMilliseconds = 120000;
  const RunResult piped = runBinary(kPlayer, {"-j", "1", "-f", "-o", "out", "LONG.WAD"}, setup);
  EXPECT_EQ(piped.err, "LONG.WAD: note: instrument bank LONG.WAD:GENMIDI\n");
}

}  // namespace
}  // namespace scorevue::testing
