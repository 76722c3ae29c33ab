// A long score's roll, drawn a stretch at a time on helper threads, is byte
// for byte the roll drawn in one stretch on the caller's thread; a bound on
// the axis's labels changes the axis alone.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "roll/draw_roll.h"
#include "score/score_writer.h"
#include "text/output_buffer.h"

namespace scorevue {
namespace {

using Bytes = std::vector<std::uint8_t>;

// About `size` bytes: notes held over many stretches, instrument changes,
// plays with and without volumes, percussion, and long delays now and then.
Bytes longScore(std::size_t size, bool ended) {
  Bytes events;
  std::uint32_t state = 2463534242u;
  const auto next = [&] {  // xorshift
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  while (events.size() < size) {
    const auto channel = static_cast<std::uint8_t>(next() % 5 == 0 ? 15 : next() % 6);
    const auto note = static_cast<std::uint8_t>(30 + next() % 50);
    const auto delay = static_cast<std::uint8_t>(1 + next() % 20);
    switch (next() % 8) {
      case 7: events.insert(events.end(), {static_cast<std::uint8_t>(0x80 | channel), note, 0x81, 0x05}); break;
      case 0:
        events.insert(events.end(), {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note | 0x80),
                                     static_cast<std::uint8_t>(next() % 128), delay});
        break;
      case 1:
      case 2: events.insert(events.end(), {static_cast<std::uint8_t>(0x10 | channel), note}); break;
      case 3: events.insert(events.end(), {static_cast<std::uint8_t>(0x80 | channel), note, delay}); break;
      case 4:
        events.insert(events.end(),
                      {static_cast<std::uint8_t>(0x40 | channel), 0, static_cast<std::uint8_t>(next() % 128)});
        break;
      case 5: events.insert(events.end(), {static_cast<std::uint8_t>(0x00 | channel), note}); break;
      default:
        events.insert(events.end(),
                      {static_cast<std::uint8_t>(0xA0 | channel), static_cast<std::uint8_t>(next() % 256), 0x82, 0x00});
        break;
    }
  }
  if (ended) events.insert(events.end(), {0xE0, 0x83, 0x10, 0x11, 60, 0x21, 40});  // the end of score, then more
  return ScoreWriter().channels(9, 0).listInstrument(0).eventBytes(events).bytes();
}

std::string draw(const Bytes& score, RollOptions options) {
  const int fd = ::memfd_create("roll-stretches-test", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  if (fd < 0) return {};
  EXPECT_EQ(::write(fd, score.data(), score.size()), static_cast<ssize_t>(score.size()));
  const ScoreOpener open = [fd]() -> std::unique_ptr<ScoreFile> {
    const int own = ::dup(fd);
    if (own < 0) return nullptr;
    ::lseek(own, 0, SEEK_SET);
    return std::make_unique<ScoreFile>(own);
  };
  std::string svg;
  {
    OutputBuffer out(svg);
    EXPECT_TRUE(drawRoll(open, "long", options, out));
  }
  ::close(fd);
  return svg;
}

TEST(RollStretches, ThreadedStretchesDrawWhatOneStretchDraws) {
  RollOptions stretch;
  stretch.oneStretchUpTo = 0;
  RollOptions cut = stretch;
  cut.fromMilliseconds = 100000;  // of about 600 minutes
  cut.toMilliseconds = 18000000;
  RollOptions some = stretch;
  some.channels = 0x8005;
  for (bool ended : {false, true}) {
    const Bytes score = longScore(300 * 1024, ended);
    for (const RollOptions& options : {stretch, cut, some}) {
      RollOptions whole = options;
      whole.oneStretchUpTo = ~std::size_t{0};
      const std::string threaded = draw(score, options);
      ASSERT_GT(threaded.size(), 1000000u);  // many stretches' notes
      const std::string one = draw(score, whole);
      ASSERT_EQ(threaded.size(), one.size()) << ended;
      EXPECT_TRUE(threaded == one) << ended;
    }
  }
}

// The labels of the time axis (the only texts drawn centred).
std::size_t axisLabels(const std::string& svg) {
  std::size_t count = 0;
  for (std::size_t at = svg.find("text-anchor=\"middle\""); at != std::string::npos;
       at = svg.find("text-anchor=\"middle\"", at + 1))
    ++count;
  return count;
}

// A longest count of axis labels takes a longer step, the picture otherwise
// the same: one note held for an hour, drawn at 5 pixels a second.
TEST(RollStretches, AxisLabelsAtMostTheCountAsked) {
  const Bytes score = {'M',  'U', 'S', 0x1A, 0, 0, 18,   0,  9,    0,    0,    0,
                       1,    0,   0,   0,    0, 0, 0x90, 60, 0x9E, 0xE1, 0x40,  // play 60, then 504 000 ticks: an hour
                       0x00, 60,  0x60};
  RollOptions options;
  options.pixelsPerSecond = 5;
  const std::string usual = draw(score, options);
  EXPECT_EQ(axisLabels(usual), 241u);  // every 15 s, 0:00 to 60:00
  EXPECT_NE(usual.find(">59:45</text>"), std::string::npos);
  options.mostAxisLabels = 16;
  const std::string few = draw(score, options);
  EXPECT_EQ(axisLabels(few), 13u);  // every 5 minutes
  EXPECT_NE(few.find(">55:00</text>"), std::string::npos);
  EXPECT_EQ(few.find(">59:45</text>"), std::string::npos);
  // Up to the axis the two are the same.
  const std::size_t axis = usual.find("</g>");
  ASSERT_NE(axis, std::string::npos);
  EXPECT_EQ(usual.substr(0, axis), few.substr(0, axis));
}

}  // namespace
}  // namespace scorevue
