// The listing must not depend on where the reader's blocks end: events,
// data bytes and delays that straddle a block end take the byte-wise way,
// the others the in-block way, and both must print the same. Nor on whether
// line texts are kept and copied or made one by one, nor on whether the
// score is read from the file or from a copy in memory.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cli/scorevue/list_events.h"
#include "cli/scorevue/run.h"
#include "listing/header_listing.h"
#include "score/score_header.h"
#include "score/score_writer.h"
#include "stats/usage_report.h"
#include "support/run_binary.h"
#include "support/wad_writer.h"

namespace scorevue {
namespace {

// A random score: every event type on every channel, delays of one to ten
// bytes (codings longer than the shortest too), and a cut-off delay at the
// very end.
std::vector<std::uint8_t> randomScore(std::size_t events) {
  ScoreWriter score;
  score.channels(1, 0);
  std::mt19937 random(99);
  for (std::size_t i = 0; i < events; ++i) {
    const EventByte byte = splitEventByte(static_cast<int>(random() & 0xFF));
    const auto first = static_cast<int>(random() & 0xFF);
    // A play's volume below 128, a controller's value any byte.
    const auto second = static_cast<int>(random() & (byte.type == EventType::PlayNote ? 0x7Fu : 0xFFu));
    score.event(byte.type, byte.channel, first, second);
    if (byte.last) {
      std::vector<std::uint8_t> delay(random() % 10);
      for (std::uint8_t& group : delay) group = static_cast<std::uint8_t>(random() | 0x80);
      delay.push_back(static_cast<std::uint8_t>(random() & 0x7F));
      score.delayAsRead(delay);
    }
  }
  const std::uint8_t cut[] = {0x80, 0x3C, 0x81};  // a release with a delay that the end cuts off
  return score.eventBytes(cut).bytes();
}

std::string listing(const std::vector<std::uint8_t>& score, std::size_t blockSize, const ListingOptions& options,
                    bool statistics, std::uint64_t linesBeforeKeeping = kLinesBeforeKeeping) {
  const int fd = ::memfd_create("score", 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, score.data(), score.size(), 0), static_cast<ssize_t>(score.size()));
  ScoreFile file(fd, blockSize);
  std::string text;
  OutputBuffer out(text);
  const auto header = readScoreHeader(file);
  EXPECT_TRUE(header.has_value());
  if (!header) return text;
  listHeader(*header, readInstrumentList(file, *header), "SCORE.MUS", out);
  UsageTables usage;
  listEvents(file, *header, options, out, statistics ? &usage : nullptr, linesBeforeKeeping);
  if (statistics) printUsageStatistics(usage, options.time, out);
  out.flush();
  return text;
}

struct Setting {
  ListingOptions options;
  bool statistics;
};
std::vector<Setting> settings() {
  ListingOptions timed;
  timed.time.on = true;
  ListingOptions filtered;
  filtered.channelMask = 0x0003;
  filtered.typeMask = 0x0013;
  filtered.time = {true, 70};
  return {{ListingOptions{}, false}, {timed, true}, {filtered, true}, {filtered, false}};
}

// Where the first difference is: a diff of two long listings takes gtest too long.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  const auto [at, ignored] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto offset = static_cast<std::size_t>(at - expected.begin());
  return "first difference at byte " + std::to_string(offset) + ":\n" + expected.substr(offset, 200) + "\nagainst\n" +
         actual.substr(offset, 200);
}

TEST(BlockEnds, ListingIsTheSameForEveryBlockSize) {
  const std::vector<std::uint8_t> score = randomScore(20000);
  for (const auto& setting : settings()) {
    const std::string whole = listing(score, 1 << 20, setting.options, setting.statistics);
    EXPECT_GT(whole.size(), 100000u);
    for (std::size_t blockSize : {1u, 2u, 3u, 5u, 8u, 9u, 13u, 64u, 4096u}) {
      const std::string blocked = listing(score, blockSize, setting.options, setting.statistics);
      EXPECT_TRUE(whole == blocked) << "block size " << blockSize << ": " << firstDifference(whole, blocked);
    }
  }
}

// Kept line texts, copied with their second data byte filled in, must give
// the lines that are made one by one: random bytes repeat every event byte
// and first data byte with many second bytes.
TEST(KeptLines, CopiedLinesAreTheMadeOnes) {
  const std::vector<std::uint8_t> score = randomScore(20000);
  for (const auto& setting : settings()) {
    const std::string made = listing(score, 1 << 20, setting.options, setting.statistics, ~std::uint64_t{0});
    EXPECT_GT(made.size(), 100000u);
    for (std::uint64_t before : {0u, 1u, 777u}) {
      const std::string kept = listing(score, 1 << 20, setting.options, setting.statistics, before);
      EXPECT_TRUE(made == kept) << "kept after " << before << " lines: " << firstDifference(made, kept);
    }
  }
}

// A run told to read the score into memory first (as the fuzzer's byte-wise
// twin is) must print what it prints reading the file: for a file, a lump of
// an archive, and a name that opens nothing.
TEST(ScoreInMemory, RunListsWhatTheFileRunLists) {
  const std::vector<std::uint8_t> score = randomScore(2000);
  testing::TempDir dir;
  const std::string file = dir.write("score.mus", score).string();
  const std::string wad =
      dir.write("music.wad", testing::makeWad({{"D_BEFORE", {0x60}}, {"D_SCORE", score}, {"D_AFTER", {1, 2}}}))
          .string();
  const auto run = [](const std::vector<std::string>& arguments, const RunTuning& tuning) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::string text;
    OutputBuffer out(text);
    const int status = runScorevue(views, out, kNoErrorStream, tuning);
    return std::to_string(status) + "\n" + text;
  };
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {file, "/S"}, {wad + ":d_score", "/T"}, {wad + ":D_NONE"}, {file + ".missing"}}) {
    const std::string fromFile = run(arguments, {});
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, ScoreFile::kBlockSize}) {
      const std::string fromMemory = run(arguments, {blockSize, kLinesBeforeKeeping, true});
      EXPECT_TRUE(fromFile == fromMemory)
          << arguments[0] << ", block size " << blockSize << ": " << firstDifference(fromFile, fromMemory);
    }
  }
  EXPECT_GT(run({file}, {1, kLinesBeforeKeeping, true}).size(), 20000u);
}

}  // namespace
}  // namespace scorevue
