// The score writer: one small score against its bytes written out by hand,
// a table of scores decoded by the project's reader (in whole blocks and
// in blocks of one byte) back into what was written, and the header, the
// escapes and the misuses; streamed to a sink, the same bytes as whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "score/event_decoder.h"
#include "score/score_file.h"
#include "score/score_header.h"
#include "score/score_writer.h"
#include "support/case_file.h"

namespace scorevue {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::parseHexBytes;

TEST(ScoreWriter, WritesASmallScoreByteForByte) {
  ScoreWriter writer;
  writer.channels(2, 1).listInstrument(30).listInstrument(135, {1, 2});
  writer.instrument(0, 30)
      .play(0, 60, 100)
      .delay(1)
      .play(15, 35)
      .release(0, 60)
      .delay(200)
      .wheel(10, 128)
      .system(1, 11)
      .delay(16384)
      .endOfScore();
  const Bytes expected = parseHexBytes(
      "\"MUS\" 1A  15 00  16 00  02 00  01 00  02 00  00 00\n"  // length 21, start 22, 2 + 1 channels, 2 entries
      "1E 00  87 02 01 02\n"                                    // 30 without banks; 135 with banks 1 and 2
      "40 00 1E\n"                                              // channel 0's instrument 30
      "90 BC 64  01\n"                                          // play 60 at volume 100; 1 tick
      "1F 23\n"                                                 // play 35 on the percussion channel
      "80 3C  81 48\n"                                          // release 60; 200 ticks
      "2A 80\n"                                                 // channel 10's wheel at the centre
      "B1 0B  81 80 00\n"                                       // all notes off; 16384 ticks
      "60");
  EXPECT_EQ(writer.bytes(), expected);
  EXPECT_EQ(writer.scoreLength(), 21u);
  EXPECT_EQ(writer.scoreStart(), 22u);
  EXPECT_EQ(writer.size(), expected.size());
}

// One event as written: its type, channel and data, and the delays after it
// (added up), if any.
struct Step {
  EventType type;
  int channel;
  int first = 0;
  int second = 0;
  std::vector<std::uint64_t> delays = {};
};

struct RoundTrip {
  const char* name;
  unsigned primary, secondary;
  std::vector<std::vector<int>> instruments;  // each a key and its banks
  std::vector<Step> steps;
};

// An event as the decoder hands it.
struct Decoded {
  int byte, first, second;
  std::int32_t delay;
  std::int32_t time;
  std::uint64_t delaysBefore;
  bool operator==(const Decoded&) const = default;
};

void PrintTo(const Decoded& d, std::ostream* os) {
  *os << "{byte " << d.byte << ", data " << d.first << " " << d.second << ", delay " << d.delay << ", time " << d.time
      << ", " << d.delaysBefore << " delays before}";
}

struct Collect : EventConsumer {
  std::vector<Decoded> events;
  std::optional<std::uint64_t> endOfScoreAt;
  void event(const ScoreEvent& e) {
    events.push_back({e.byte, e.first, e.second, e.delay.value, e.time, e.delaysBefore});
    if (e.type() == EventType::EndOfScore && !endOfScoreAt) endOfScoreAt = e.offset;
  }
};

const std::vector<RoundTrip> kRoundTrips = {
    {"every event type, with and without a delay",
     9,
     0,
     {},
     {{EventType::ReleaseNote, 0, 60},
      {EventType::PlayNote, 1, 61, 0, {3}},
      {EventType::PlayNote, 2, 62 | 0x80, 127},
      {EventType::PlayNote, 3, 0xFF, 0, {5}},
      {EventType::PitchWheel, 4, 255},
      {EventType::SystemEvent, 5, 14, 0, {1}},
      {EventType::Controller, 6, 9, 0},
      {EventType::Controller, 7, 0, 255, {2}},
      {EventType::Unassigned5, 8, 0xAB},
      {EventType::Unassigned7, 15, 0x80, 0, {9}},
      {EventType::EndOfScore, 0}}},
    {"delays of every length, the longest past the reader's four-byte way",
     1,
     0,
     {{0}},
     {{EventType::PlayNote, 0, 60, 0, {0}},
      {EventType::PlayNote, 0, 61, 0, {127}},
      {EventType::PlayNote, 0, 62, 0, {128}},
      {EventType::PlayNote, 0, 63, 0, {16383}},
      {EventType::PlayNote, 0, 64, 0, {16384}},
      {EventType::PlayNote, 0, 65, 0, {2097151}},
      {EventType::PlayNote, 0, 66, 0, {2097152}},
      {EventType::PlayNote, 0, 67, 0, {268435455}},
      {EventType::PlayNote, 0, 68, 0, {268435456}},
      // The time reaches 2^31 - 1, the most a score's clock holds.
      {EventType::ReleaseNote,
       0,
       68,
       0,
       {0x7FFFFFFF - 268435456 - 268435455 - 2097152 - 2097151 - 16384 - 16383 - 128 - 127}},
      {EventType::EndOfScore, 0}}},
    {"delays added up into one, across a coding's length",
     2,
     0,
     {{24}, {135, 0, 25}},
     {{EventType::Controller, 0, 0, 24, {100, 28}},
      {EventType::PlayNote, 15, 35 | 0x80, 90, {16383, 1, 0}},
      {EventType::ReleaseNote, 15, 35, 0, {0, 0}},
      {EventType::EndOfScore, 0}}},
    {"the end of score with a delay, and events after it",
     1,
     6,
     {},
     {{EventType::PlayNote, 14, 70, 0, {10}},
      {EventType::EndOfScore, 3, 0, 0, {7}},
      {EventType::ReleaseNote, 14, 70, 0, {200}},
      {EventType::EndOfScore, 0}}},
    {"every channel, each with a delay",
     9,
     6,
     {},
     {{EventType::PlayNote, 0, 40, 0, {1}},
      {EventType::PlayNote, 1, 41, 0, {1}},
      {EventType::PlayNote, 2, 42, 0, {1}},
      {EventType::PlayNote, 3, 43, 0, {1}},
      {EventType::PlayNote, 4, 44, 0, {1}},
      {EventType::PlayNote, 5, 45, 0, {1}},
      {EventType::PlayNote, 6, 46, 0, {1}},
      {EventType::PlayNote, 7, 47, 0, {1}},
      {EventType::PlayNote, 8, 48, 0, {1}},
      {EventType::PlayNote, 9, 49, 0, {1}},
      {EventType::PlayNote, 10, 50, 0, {1}},
      {EventType::PlayNote, 11, 51, 0, {1}},
      {EventType::PlayNote, 12, 52, 0, {1}},
      {EventType::PlayNote, 13, 53, 0, {1}},
      {EventType::PlayNote, 14, 54, 0, {1}},
      {EventType::PlayNote, 15, 55, 0, {1}},
      {EventType::EndOfScore, 0}}},
};

Bytes written(const RoundTrip& c) {
  ScoreWriter writer;
  writer.channels(c.primary, c.secondary);
  for (const std::vector<int>& entry : c.instruments)
    writer.listInstrument(entry[0], std::vector<int>(entry.begin() + 1, entry.end()));
  for (const Step& step : c.steps) {
    writer.event(step.type, step.channel, step.first, step.second);
    for (const std::uint64_t ticks : step.delays) writer.delay(ticks);
  }
  return writer.bytes();
}

// What the decoder must hand back: each event's byte with bit 7 where a
// delay was written, its data bytes as the type takes them, the delays
// added up, and the time and count of delays before it.
std::vector<Decoded> expectedOf(const RoundTrip& c) {
  std::vector<Decoded> events;
  std::int32_t time = 0;
  std::uint64_t delays = 0;
  for (const Step& step : c.steps) {
    std::int64_t delay = 0;
    for (const std::uint64_t ticks : step.delays) delay += static_cast<std::int64_t>(ticks);
    const bool last = !step.delays.empty();
    const bool hasFirst = step.type != EventType::EndOfScore;
    const bool hasSecond =
        step.type == EventType::Controller || (step.type == EventType::PlayNote && (step.first & 0x80) != 0);
    events.push_back({(last ? 0x80 : 0) | static_cast<int>(step.type) << 4 | step.channel, hasFirst ? step.first : 0,
                      hasSecond ? step.second : 0, static_cast<std::int32_t>(delay), time, delays});
    time += static_cast<std::int32_t>(delay);
    delays += last ? 1 : 0;
  }
  return events;
}

void checkRead(const RoundTrip& c, ScoreFile& file) {
  const std::optional<ScoreHeader> header = readScoreHeader(file);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->primaryChannels, c.primary);
  EXPECT_EQ(header->secondaryChannels, c.secondary);
  EXPECT_EQ(header->instrumentCount, c.instruments.size());
  EXPECT_EQ(header->reserved, 0);
  const InstrumentList list = readInstrumentList(file, *header);
  ASSERT_EQ(list.entries.size(), c.instruments.size());
  for (std::size_t i = 0; i < c.instruments.size(); ++i) {
    std::vector<int> entry = {list.entries[i].key};
    entry.insert(entry.end(), list.entries[i].banks.begin(), list.entries[i].banks.end());
    EXPECT_EQ(entry, c.instruments[i]);
  }
  // The events start right after the list, and the score runs to the first end of score.
  EXPECT_EQ(header->scoreStart, list.end);
  Collect collect;
  EventDecoder(file, header->scoreStart).decode(collect);
  EXPECT_EQ(collect.events, expectedOf(c));
  EXPECT_TRUE(file.atEnd());
  // The length runs through the first end of score, not its delay or what follows.
  ASSERT_TRUE(collect.endOfScoreAt.has_value());
  EXPECT_EQ(header->scoreLength, *collect.endOfScoreAt + 1 - header->scoreStart);
}

TEST(ScoreWriter, WrittenScoresReadBackAsWritten) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = written(c);
    for (const std::size_t block : {std::size_t{1}, ScoreFile::kBlockSize}) {
      SCOPED_TRACE("blocks of " + std::to_string(block));
      ScoreFile file(std::make_shared<const Bytes>(bytes), 0, kToTheEnd, block);
      checkRead(c, file);
    }
  }
}

TEST(ScoreWriter, WithoutAnEndOfScoreAddsOne) {
  ScoreWriter writer;
  writer.play(0, 60).delay(70);
  EXPECT_EQ(writer.scoreLength(), 4u);
  EXPECT_EQ(writer.bytes(), parseHexBytes("\"MUS\" 1A  04 00  10 00  00 00  00 00  00 00  00 00  90 3C 46  60"));
  // Asking twice gives the same bytes: bytes() adds the end to its copy only.
  EXPECT_EQ(writer.bytes(), writer.bytes());
  EXPECT_EQ(writer.size(), 16u + 3u);
}

TEST(ScoreWriter, FieldsPast16BitsAreWrittenAs65535) {
  ScoreWriter writer;
  for (int i = 0; i < 70000; ++i) writer.listInstrument(i % 256);
  for (int i = 0; i < 40000; ++i) writer.release(0, 60);
  const ScoreHeader header = writer.header();
  EXPECT_EQ(header.instrumentCount, 65535);
  EXPECT_EQ(header.scoreStart, 65535);
  EXPECT_EQ(header.scoreLength, 65535);
  EXPECT_EQ(writer.scoreStart(), 16u + 140000u);
  EXPECT_EQ(writer.scoreLength(), 80001u);
}

TEST(ScoreWriter, TakesTheCallersHeader) {
  ScoreWriter writer;
  writer.listInstrument(1).endOfScore();
  ScoreHeader header = writer.header();
  header.scoreLength = 0x1234;
  header.reserved = 0xBEEF;
  EXPECT_EQ(writer.bytes(header), parseHexBytes("\"MUS\" 1A  34 12  12 00  00 00  00 00  01 00  EF BE  01 00  60"));
}

TEST(ScoreWriter, GapBeforeTheEventsMovesTheStart) {
  ScoreWriter writer;
  writer.listInstrument(7).gap(parseHexBytes("AA BB CC")).endOfScore();
  EXPECT_EQ(writer.scoreStart(), 21u);
  EXPECT_EQ(writer.bytes(), parseHexBytes("\"MUS\" 1A  01 00  15 00  00 00  00 00  01 00  00 00  07 00  AA BB CC  60"));
}

TEST(ScoreWriter, ADelayAsReadKeepsItsCodingUntilAddedTo) {
  ScoreWriter writer;
  writer.play(0, 60).delayAsRead(parseHexBytes("80 80 05"));
  EXPECT_EQ(writer.bytes(), parseHexBytes("\"MUS\" 1A  06 00  10 00  00 00  00 00  00 00  00 00  90 3C 80 80 05  60"));
  writer.delay(123);  // 5 + 123 = 128, in its shortest coding
  EXPECT_EQ(writer.bytes(), parseHexBytes("\"MUS\" 1A  05 00  10 00  00 00  00 00  00 00  00 00  90 3C 81 00  60"));
}

TEST(ScoreWriter, EventBytesAreWrittenAsTheyAre) {
  // A play cut off before its volume byte: no end of score after it, and
  // the length runs to the end of the bytes.
  ScoreWriter writer;
  writer.channels(1, 0).release(0, 60).eventBytes(parseHexBytes("10 BC"));
  EXPECT_EQ(writer.scoreLength(), 4u);
  EXPECT_EQ(writer.bytes(), parseHexBytes("\"MUS\" 1A  04 00  10 00  01 00  00 00  00 00  00 00  00 3C  10 BC"));
  // An event after them is the writer's again, and so is the end of score.
  writer.play(1, 61);
  EXPECT_EQ(writer.bytes(),
            parseHexBytes("\"MUS\" 1A  07 00  10 00  01 00  00 00  00 00  00 00  00 3C  10 BC  11 3D  60"));
}

TEST(ScoreWriter, RefusesADelayNoEventCanTake) {
  EXPECT_THROW(ScoreWriter().delay(1), std::logic_error);
  EXPECT_THROW(ScoreWriter().listInstrument(1).delayAsRead(parseHexBytes("05")), std::logic_error);
  EXPECT_THROW(ScoreWriter().play(0, 60).eventBytes(parseHexBytes("00 3C")).delay(1), std::logic_error);
  for (const char* bytes : {"", "85", "05 05", "85 05 85", "05 85"}) {
    SCOPED_TRACE(bytes);
    ScoreWriter writer;
    writer.play(0, 60);
    EXPECT_THROW(writer.delayAsRead(parseHexBytes(bytes)), std::invalid_argument);
  }
}

// Keeps what it is sent, and each piece's size.
struct PieceSink : ScoreSink {
  void write(std::span<const std::uint8_t> piece) override {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    pieces.push_back(piece.size());
  }
  Bytes bytes;
  std::vector<std::size_t> pieces;
};

// The same calls on a writer kept whole and on one that streams, the second
// started after `before` events: `write` makes them, on either.
template <typename Write>
void expectStreamedAsWhole(const Write& write, std::size_t before) {
  ScoreWriter whole;
  write(whole, 0, ~std::size_t{0});
  ScoreWriter streamed;
  PieceSink sink;
  write(streamed, 0, before);
  // The header is the caller's, made here from the whole score.
  streamed.streamTo(whole.header(), sink);
  write(streamed, before, ~std::size_t{0});
  EXPECT_EQ(streamed.scoreLength(), whole.scoreLength());
  streamed.finish();
  EXPECT_EQ(sink.bytes, whole.bytes());
  EXPECT_EQ(streamed.scoreLength(), whole.scoreLength());
  EXPECT_EQ(streamed.size(), sink.bytes.size());
}

TEST(ScoreWriter, StreamedGivesTheBytesOfTheWholeScore) {
  // 40 000 events of one to three bytes with delays of one to three: the
  // stream sends several blocks, each cut after a whole delay.
  const auto many = [](ScoreWriter& w, std::size_t from, std::size_t to) {
    if (from == 0) w.channels(3, 0).listInstrument(5).listInstrument(140, {1});
    for (std::size_t i = from; i < std::min<std::size_t>(to, 40000); ++i) {
      if (i % 3 == 0) w.play(static_cast<int>(i % 3), 60, static_cast<int>(i % 128));
      if (i % 3 == 1) w.release(2, 60);
      if (i % 3 == 2) w.controller(1, 3, 100);
      if (i % 5 != 0) w.delay((i * 7919) % 300000);
    }
    if (to > 40000) w.endOfScore();
  };
  for (const std::size_t before : {std::size_t{1}, std::size_t{20000}}) {
    SCOPED_TRACE(before);
    expectStreamedAsWhole(many, before);
  }
  // A delay added to after its event, a delay as read, event bytes as they
  // are last (no end of score added), and no events at all.
  expectStreamedAsWhole(
      [](ScoreWriter& w, std::size_t from, std::size_t to) {
        if (from == 0 && to > 0) w.play(0, 60).delay(5);
        if (to > 1) w.delay(200).release(0, 60).delayAsRead(parseHexBytes("80 80 05")).eventBytes(parseHexBytes("10"));
      },
      1);
  expectStreamedAsWhole([](ScoreWriter&, std::size_t, std::size_t) {}, 0);
}

TEST(ScoreWriter, StreamedSendsTheStartAtOnceAndTheEventsInBlocks) {
  ScoreWriter writer;
  PieceSink sink;
  writer.listInstrument(3).gap(parseHexBytes("AA")).streamTo(writer.header(), sink);
  ASSERT_EQ(sink.pieces, std::vector<std::size_t>{16 + 2 + 1});
  for (int i = 0; i < 100000; ++i) writer.release(0, 60);
  // Nothing more than a block is kept back.
  std::size_t sent = 0;
  for (const std::size_t piece : sink.pieces) sent += piece;
  EXPECT_GE(sent + 64 * 1024 + 2, writer.size());
  writer.finish();
  EXPECT_EQ(sink.bytes.size(), 16u + 2u + 1u + 200000u + 1u);
  EXPECT_EQ(sink.bytes.back(), 0x60);
}

TEST(ScoreWriter, RefusesWhatAStreamedScoreCannotTake) {
  PieceSink sink;
  ScoreWriter writer;
  writer.streamTo(ScoreHeader{}, sink);
  EXPECT_THROW(writer.listInstrument(1), std::logic_error);
  EXPECT_THROW(writer.gap(parseHexBytes("00")), std::logic_error);
  EXPECT_THROW(writer.bytes(), std::logic_error);
  EXPECT_THROW(writer.streamTo(ScoreHeader{}, sink), std::logic_error);
  EXPECT_THROW(ScoreWriter().finish(), std::logic_error);
}

}  // namespace
}  // namespace scorevue
