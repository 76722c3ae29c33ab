// A new consumer of the event decoder is one new file that touches neither
// the decoder nor the listing: this one counts events by type and channel,
// over case files whose counts were worked out by hand from their bytes.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <map>
#include <utility>

#include "score/event_decoder.h"
#include "score/score_header.h"
#include "support/case_file.h"

namespace scorevue {
namespace {

class EventCounter : public EventConsumer {
 public:
  void event(const ScoreEvent& event) {
    ++counts_[{static_cast<int>(event.type()), event.channel()}];
    ticks_ += event.delay.value;
  }
  // By (type, channel); only the pairs that occur.
  const std::map<std::pair<int, int>, int>& counts() const { return counts_; }
  long ticks() const { return ticks_; }

 private:
  std::map<std::pair<int, int>, int> counts_;
  long ticks_ = 0;
};

EventCounter countEvents(const char* caseName) {
  const testing::CaseFile c = testing::readCaseFile(std::string(CASES_DIR) + "/" + caseName + ".case");
  EXPECT_TRUE(c.score.has_value());
  const int fd = ::memfd_create("score", 0);
  EXPECT_EQ(::pwrite(fd, c.score->data(), c.score->size(), 0), static_cast<ssize_t>(c.score->size()));
  ScoreFile file(fd);
  EventCounter counter;
  const auto header = readScoreHeader(file);
  EXPECT_TRUE(header.has_value());
  if (!header) return counter;
  EventDecoder decoder(file, header->scoreStart);
  decoder.decode(counter);
  return counter;
}

constexpr int kRelease = 0, kPlay = 1, kPitch = 2, kSystem = 3, kController = 4, kType5 = 5, kEnd = 6, kType7 = 7;

TEST(EventCounts, SampleScore) {
  const EventCounter counter = countEvents("sample/demo");
  const std::map<std::pair<int, int>, int> expected = {
      {{kController, 0}, 2}, {{kController, 1}, 2}, {{kController, 15}, 1}, {{kPlay, 0}, 2},
      {{kPlay, 1}, 1},       {{kPlay, 15}, 3},      {{kRelease, 0}, 2},     {{kRelease, 1}, 1},
      {{kRelease, 15}, 3},   {{kPitch, 0}, 2},      {{kSystem, 0}, 1},      {{kEnd, 0}, 1},
  };
  EXPECT_EQ(counter.counts(), expected);
  EXPECT_EQ(counter.ticks(), 70 + 70 + 140 + 70);
}

TEST(EventCounts, EveryType) {
  const EventCounter counter = countEvents("events/every_type");
  const std::map<std::pair<int, int>, int> expected = {
      {{kRelease, 0}, 1},    {{kPlay, 1}, 1},  {{kPlay, 2}, 1},  {{kPitch, 3}, 3}, {{kSystem, 4}, 1},
      {{kController, 5}, 1}, {{kType5, 6}, 1}, {{kType7, 7}, 1}, {{kEnd, 8}, 1},   {{kRelease, 9}, 1},
  };
  EXPECT_EQ(counter.counts(), expected);
  EXPECT_EQ(counter.ticks(), 0);
}

// Six releases on channel 0 with delays of 0, 128, 32768, 2^31 - 1, -1 and
// 0 (2^32 wrapped), and the end of the score.
TEST(EventCounts, Delays) {
  const EventCounter counter = countEvents("events/delays");
  const std::map<std::pair<int, int>, int> expected = {{{kRelease, 0}, 6}, {{kEnd, 0}, 1}};
  EXPECT_EQ(counter.counts(), expected);
  EXPECT_EQ(counter.ticks(), 0L + 128 + 32768 + 2147483647L - 1 + 0);
}

}  // namespace
}  // namespace scorevue
