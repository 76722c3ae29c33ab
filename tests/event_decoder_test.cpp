// The event decoder, bytes in and event values out: a table of hand-written
// cases, each decoded in whole blocks (the in-block ways) and in blocks of
// one byte (the byte-wise way), which must give the same values.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "score/event_decoder.h"
#include "support/case_file.h"

namespace scorevue {
namespace {

// An event as a plain value that can be compared and printed.
struct Event {
  std::uint64_t offset;
  int byte;
  int first;
  int second;
  // The delay, when the last bit is set.
  std::uint64_t delayOffset = 0;
  std::vector<std::uint8_t> delayBytes = {};
  bool delayCutOff = false;
  std::int32_t delayValue = 0;
  int instrument = 0;
  std::int32_t time = 0;
  std::uint64_t delaysBefore = 0;

  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os) {
  *os << "{offset " << e.offset << ", byte " << e.byte << ", data " << e.first << " " << e.second << ", delay at "
      << e.delayOffset << " [";
  for (auto b : e.delayBytes) *os << " " << int{b};
  *os << " ]" << (e.delayCutOff ? " cut off" : "") << " = " << e.delayValue << ", instrument " << e.instrument
      << ", time " << e.time << ", delays before " << e.delaysBefore << "}";
}

struct Collector : EventConsumer {
  std::vector<Event> events;
  void event(const ScoreEvent& e) {
    events.push_back({e.offset, e.byte, e.first, e.second, e.last() ? e.delay.offset : 0,
                      std::vector<std::uint8_t>(e.delay.bytes, e.delay.bytes + e.delay.length), e.delay.cutOff,
                      e.delay.value, e.instrument, e.time, e.delaysBefore});
  }
};

int fileWith(const std::vector<std::uint8_t>& bytes) {
  const int fd = ::memfd_create("events", 0);
  EXPECT_GE(fd, 0);
  if (!bytes.empty()) {
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  return fd;
}

std::vector<Event> decode(const std::vector<std::uint8_t>& bytes, std::uint64_t rangeStart, std::uint64_t rangeSize,
                          std::size_t blockSize, DecodeUntil until = DecodeUntil::EndOfFile) {
  ScoreFile file(fileWith(bytes), rangeStart, rangeSize, blockSize);
  EventDecoder decoder(file, 0, until);
  Collector collector;
  decoder.decode(collector);
  return collector.events;
}

struct DecoderCase {
  const char* name;
  const char* bytes;  // from offset 0, which is also the score start
  std::vector<Event> expected;
  std::uint64_t rangeStart = 0;
  std::uint64_t rangeSize = kToTheEnd;
};

const std::vector<DecoderCase> kCases = {
    {"release", "00 3C", {{0, 0x00, 0x3C, 0}}},
    {"release with a delay", "80 3C 05", {{0, 0x80, 0x3C, 0, 2, {0x05}, false, 5}}},
    {"play without volume", "11 31", {{0, 0x11, 0x31, 0}}},
    {"play with volume", "12 BC 7F", {{0, 0x12, 0xBC, 0x7F}}},
    {"play with volume and delay", "92 BC 7F 81 00", {{0, 0x92, 0xBC, 0x7F, 3, {0x81, 0x00}, false, 128}}},
    {"pitch wheel", "23 80", {{0, 0x23, 0x80, 0}}},
    {"pitch wheel with a zero delay", "A3 80 00", {{0, 0xA3, 0x80, 0, 2, {0x00}, false, 0}}},
    {"system event", "34 0A", {{0, 0x34, 0x0A, 0}}},
    {"system event with delay", "B4 0A 7F", {{0, 0xB4, 0x0A, 0, 2, {0x7F}, false, 127}}},
    {"controller", "45 03 64", {{0, 0x45, 0x03, 0x64}}},
    {"instrument change with delay",
     "C5 00 19 82 80 00",
     {{0, 0xC5, 0x00, 0x19, 3, {0x82, 0x80, 0x00}, false, 32768, 25}}},
    {"type 5", "56 2A", {{0, 0x56, 0x2A, 0}}},
    {"type 7 with delay", "F7 FF 01", {{0, 0xF7, 0xFF, 0, 2, {0x01}, false, 1}}},
    {"end of score", "68", {{0, 0x68, 0, 0}}},
    {"end of score with delay", "E8 05", {{0, 0xE8, 0, 0, 1, {0x05}, false, 5}}},
    {"four-byte delay", "80 3C 81 80 80 00", {{0, 0x80, 0x3C, 0, 2, {0x81, 0x80, 0x80, 0x00}, false, 1 << 21}}},
    {"five-byte delay, all 32 bits set",
     "80 3C 8F FF FF FF 7F",
     {{0, 0x80, 0x3C, 0, 2, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, false, -1}}},
    {"five-byte delay that wraps to 0",
     "80 3C 90 80 80 80 00 60",
     {{0, 0x80, 0x3C, 0, 2, {0x90, 0x80, 0x80, 0x80, 0x00}, false, 0}, {7, 0x60, 0, 0, 0, {}, false, 0, 0, 0, 1}}},
    {"delays add up to the time",
     "80 3C 46 90 3C 81 0C 00 3C",
     {{0, 0x80, 0x3C, 0, 2, {0x46}, false, 70},
      {3, 0x90, 0x3C, 0, 5, {0x81, 0x0C}, false, 140, 0, 70, 1},
      {7, 0x00, 0x3C, 0, 0, {}, false, 0, 0, 210, 2}}},
    {"the instrument follows controller 0 of its channel",
     "40 00 21 41 00 05 10 30 11 30 40 03 50 10 30",
     {{0, 0x40, 0x00, 0x21, 0, {}, false, 0, 33},
      {3, 0x41, 0x00, 0x05, 0, {}, false, 0, 5},
      {6, 0x10, 0x30, 0, 0, {}, false, 0, 33},
      {8, 0x11, 0x30, 0, 0, {}, false, 0, 5},
      {10, 0x40, 0x03, 0x50, 0, {}, false, 0, 33},
      {13, 0x10, 0x30, 0, 0, {}, false, 0, 33}}},
    {"events after the end of score", "60 00 3C", {{0, 0x60, 0, 0}, {1, 0x00, 0x3C, 0}}},
    // The end of the file: data bytes read past it are -1, whose bit 7 asks
    // a play for a volume byte too; a delay ends there with a group of 0x7F.
    {"play cut off before its data", "10", {{0, 0x10, -1, -1}}},
    {"play cut off before its volume", "10 BC", {{0, 0x10, 0xBC, -1}}},
    {"controller cut off before its value", "40 03", {{0, 0x40, 0x03, -1}}},
    {"end of score with a delay cut off at once", "E0", {{0, 0xE0, 0, 0, 1, {}, true, 0x7F}}},
    {"release with a delay cut off at once", "80 3C", {{0, 0x80, 0x3C, 0, 2, {}, true, 0x7F}}},
    {"release cut off before its data, with a delay", "80", {{0, 0x80, -1, 0, 1, {}, true, 0x7F}}},
    {"delay cut off after one byte", "80 3C 81", {{0, 0x80, 0x3C, 0, 2, {0x81}, true, 0xFF}}},
    {"delay of ten bytes",
     "80 3C 81 81 81 81 81 81 81 81 81 01",
     {{0, 0x80, 0x3C, 0, 2, {0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01}, false, 0x10204081}}},
    // A byte range is a file of its own: offsets from its start, the end of
    // the file at its end.
    {"a range that ends inside an event", "AA BB 00 3C 45 03 64", {{0, 0x00, 0x3C, 0}, {2, 0x45, 0x03, -1}}, 2, 4},
    {"a range past the end of the file", "00 3C", {}, 5, 10},
    {"an empty score", "", {}},
};

class DecoderTable : public ::testing::TestWithParam<DecoderCase> {};

bool endsCutOff(const DecoderCase& c) {
  for (const Event& e : c.expected)
    if (e.first == kEndOfFile || e.second == kEndOfFile || e.delayCutOff) return true;
  return c.rangeSize != kToTheEnd;
}

// The in-block ways take an event only with eight bytes after its start in
// the block, so a case that the end of the file does not cut is also
// decoded with eight end-of-score events after it, which come out after the
// case's events, at the time they end with, on channel 0.
void addTrailer(std::vector<std::uint8_t>& bytes, std::vector<Event>& expected) {
  const std::int32_t time = expected.empty() ? 0 : expected.back().time + expected.back().delayValue;
  const std::uint64_t delays =
      expected.empty() ? 0 : expected.back().delaysBefore + (expected.back().byte >= 0x80 ? 1u : 0u);
  int instrument = 0;  // channel 0's, where the end of score is
  for (const Event& e : expected)
    if ((e.byte & 0x0F) == 0) instrument = e.instrument;
  for (int i = 0; i < 8; ++i) {
    expected.push_back({bytes.size(), 0x60, 0, 0, 0, {}, false, 0, instrument, time, delays});
    bytes.push_back(0x60);
  }
}

TEST_P(DecoderTable, EventsAsWritten) {
  const DecoderCase& c = GetParam();
  std::vector<std::uint8_t> bytes = testing::parseHexBytes(c.bytes);
  for (std::size_t blockSize : {std::size_t{1}, std::size_t{3}, ScoreFile::kBlockSize}) {
    EXPECT_EQ(decode(bytes, c.rangeStart, c.rangeSize, blockSize), c.expected) << "block size " << blockSize;
  }
  if (endsCutOff(c)) return;
  std::vector<Event> expected = c.expected;
  addTrailer(bytes, expected);
  for (std::size_t blockSize : {std::size_t{1}, std::size_t{9}, ScoreFile::kBlockSize}) {
    EXPECT_EQ(decode(bytes, 0, kToTheEnd, blockSize), expected) << "with a trailer, block size " << blockSize;
  }
  // Up to the end of score, the events through the first one only: the
  // case's own, or else the trailer's first.
  const auto firstEnd =
      std::find_if(expected.begin(), expected.end(), [](const Event& e) { return (e.byte & 0x70) == 0x60; });
  const std::vector<Event> throughTheEnd(expected.begin(), firstEnd + 1);
  for (std::size_t blockSize : {std::size_t{1}, std::size_t{9}, ScoreFile::kBlockSize}) {
    EXPECT_EQ(decode(bytes, 0, kToTheEnd, blockSize, DecodeUntil::EndOfScore), throughTheEnd)
        << "to the end of score, block size " << blockSize;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecoderTable, ::testing::ValuesIn(kCases), [](const auto& param) {
  std::string name;
  for (const char* at = param.param.name; *at; ++at) name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
  return name;
});

// The consumer may stop the decoding: no event comes after the block in
// which it said so.
TEST(Decoder, StopsWhenTheConsumerStops) {
  struct FirstOnly : Collector {
    bool stopped() const { return !events.empty(); }
  };
  ScoreFile file(fileWith(testing::parseHexBytes("00 3C 00 3C 00 3C")), 1);
  EventDecoder decoder(file, 0);
  FirstOnly consumer;
  decoder.decode(consumer);
  EXPECT_EQ(consumer.events.size(), 1u);
}

}  // namespace
}  // namespace scorevue
