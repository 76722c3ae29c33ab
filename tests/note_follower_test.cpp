// The note follower: each score's notes, and the same notes when the score
// is followed a stretch at a time from the points marked along it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "channels/note_follower.h"
#include "score/event_decoder.h"
#include "score/score_file.h"

namespace scorevue {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts the bytes in an anonymous memory file, so that a ScoreFile can be built on a real
// descriptor without touching the disk. Returns null when the file can't be made or filled.
std::unique_ptr<ScoreFile> fileOf(const Bytes& bytes) {
  const int fd = ::memfd_create("note-follower-test", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  // A short write counts as a failure too. The comma expression closes the descriptor before
  // giving the null result.
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return ::close(fd), nullptr;
  ::lseek(fd, 0, SEEK_SET);
  return std::make_unique<ScoreFile>(fd);
}

// The sink a NoteFollower reports to: it keeps the notes in the order they arrive, which the
// comparison below relies on.
struct Notes {
  std::vector<FollowedNote> notes;
  void note(const FollowedNote& n) { notes.push_back(n); }
};

// Gathers the compared fields into a tuple, which brings its own equality. A field left out here
// is not checked by the stretch test.
auto key(const FollowedNote& n) {
  return std::tuple(n.channel, n.note, n.volume, n.instrument, n.hanging, n.start, n.end);
}

// Events only (no header): the decoder starts at offset 0 and, as the roll
// has it, stops at the first end of score.
struct Followed {
  std::vector<FollowedNote> notes;
  std::uint64_t endTick = 0;
};

// Follows all the events in one pass. A null points leaves marking off, a null stop skips that
// result, and most defaults to no limit. Marking is set up before decoding, and the results are
// read only after finish().
Followed followWhole(const Bytes& events, std::uint16_t channels, std::uint64_t markBytes,
                     std::vector<FollowPoint>* points, std::uint64_t* stop, std::size_t most = ~std::size_t{0}) {
  Notes sink;
  auto file = fileOf(events);
  EXPECT_NE(file, nullptr);
  // EXPECT_NE lets the function run on, and ASSERT_NE can't be used where a value is returned, so
  // this test keeps the null file from being dereferenced.
  if (!file) return {};
  EventDecoder decoder(*file, 0, DecodeUntil::EndOfScore);
  NoteFollower<Notes> follower(sink, channels);
  if (points != nullptr) follower.markEvery(markBytes, *points, most);
  decoder.decode(follower);
  follower.finish();
  if (stop != nullptr) *stop = follower.stopOffset();
  return {sink.notes, follower.endTick()};
}

// A score with long notes over many points, instrument and volume changes,
// a re-played note, percussion, and the end of score before more events.
Bytes stretchyScore(bool ended) {
  Bytes events = {0x40, 0, 24, 0x41, 0, 48};  // instruments on channels 0 and 1
  std::uint32_t state = 7;
  // A fixed seed and unsigned wrap-around give the same score on each run. The comma steps the
  // state first, then 15 of its upper bits are returned.
  const auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  for (int i = 0; i < 3000; ++i) {
    // About a third of the events go to percussion channel 15, the rest to channels 0 to 3.
    const auto channel = static_cast<std::uint8_t>(next() % 3 == 0 ? 15 : next() % 4);
    // Only 20 keys, 40 to 59, are used, so that the same key often comes up again.
    const auto note = static_cast<std::uint8_t>(40 + next() % 20);
    switch (next() % 6) {
      // The high bit of the event byte announces a delay after the event, and the high bit of the
      // note byte a volume. The braced list is evaluated left to right, so the order of the next()
      // calls is fixed.
      case 0:
        events.insert(events.end(),
                      {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note | 0x80),
                       static_cast<std::uint8_t>(next() % 128), static_cast<std::uint8_t>(1 + next() % 5)});
        break;
      // A play with neither volume nor delay: the note takes the channel's last volume.
      case 1:
      case 2: events.insert(events.end(), {static_cast<std::uint8_t>(0x10 | channel), note}); break;
      case 3: events.insert(events.end(), {static_cast<std::uint8_t>(0x80 | channel), note, 3}); break;
      case 4:
        events.insert(events.end(),
                      {static_cast<std::uint8_t>(0x40 | channel), 0, static_cast<std::uint8_t>(next() % 128)});
        break;
      // Sets controller 3, the volume, to 100. The delay takes two bytes of 7 bits each: 0x81 0x00
      // is 1 * 128 + 0 = 128 ticks, which makes for long notes.
      default: events.insert(events.end(), {static_cast<std::uint8_t>(0xC0 | channel), 3, 100, 0x81, 0x00}); break;
    }
  }
  if (ended) events.insert(events.end(), {0xE0, 0x05, 0x10, 60, 0x00, 62});  // end of score, then more
  return events;
}

// Cuts the score at the marked points, follows each stretch with a fresh decoder and follower, and
// expects the joined notes to equal those of one pass, in the same order.
TEST(NoteFollower, StretchesFollowedAloneGiveTheWholeScoresNotes) {
  for (bool ended : {false, true}) {
    // Bit n stands for channel n: 0x8002 follows channels 1 and 15 alone.
    for (std::uint16_t channels : {std::uint16_t{0xFFFF}, std::uint16_t{0x8002}}) {
      const Bytes events = stretchyScore(ended);
      const Followed whole = followWhole(events, channels, 0, nullptr, nullptr);
      // Keeps the comparison from passing on an almost empty list.
      ASSERT_GT(whole.notes.size(), 500u);
      // Points every byte, every 37 and every 1000, and every byte with at
      // most 8 points kept (thinned again and again).
      for (const auto& [markBytes, most] : {std::pair<std::uint64_t, std::size_t>{1, ~std::size_t{0}},
                                            {37, ~std::size_t{0}},
                                            {1000, ~std::size_t{0}},
                                            {1, 8}}) {
        std::vector<FollowPoint> points;
        std::uint64_t stop = 0;
        const Followed marked = followWhole(events, channels, markBytes, &points, &stop, most);
        EXPECT_LE(points.size(), most);
        EXPECT_EQ(marked.notes.size(), whole.notes.size());
        // A stop of all ones means that no end of score was met.
        EXPECT_EQ(stop == ~std::uint64_t{0}, !ended);
        // With a single point nothing would be cut, and the test would prove nothing.
        ASSERT_GE(points.size(), 2u);
        EXPECT_EQ(points.front().offset, 0u);
        std::vector<FollowedNote> pieced;
        for (std::size_t i = 0; i < points.size(); ++i) {
          if (i > 0) {
            EXPECT_GE(points[i].offset - points[i - 1].offset, markBytes);
          }
          const bool last = i + 1 == points.size();
          // The last stretch ends at the end of score. Without one, stop is the largest value and
          // the minimum falls back to the size of the events.
          const std::uint64_t until = last ? std::min<std::uint64_t>(stop, events.size()) : points[i + 1].offset;
          const Bytes stretch(events.begin() + static_cast<std::ptrdiff_t>(points[i].offset),
                              events.begin() + static_cast<std::ptrdiff_t>(until));
          Notes sink;
          auto file = fileOf(stretch);
          ASSERT_NE(file, nullptr);
          EventDecoder decoder(*file, 0, DecodeUntil::EndOfScore);
          // The point supplies the state at the cut, since the decoder sees only this stretch and
          // counts its offsets from 0 again.
          NoteFollower<Notes> follower(sink, channels, points[i]);
          decoder.decode(follower);
          // Only the last stretch is finished. A note still on at an earlier cut belongs to the
          // stretch that ends it.
          if (last) {
            follower.finish();
            EXPECT_EQ(follower.endTick(), whole.endTick);
          }
          pieced.insert(pieced.end(), sink.notes.begin(), sink.notes.end());
        }
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(pieced.size(), whole.notes.size()) << markBytes;
        for (std::size_t i = 0; i < pieced.size(); ++i)
          ASSERT_EQ(key(pieced[i]), key(whole.notes[i])) << "note " << i << ", points every " << markBytes;
      }
    }
  }
}

}  // namespace
}  // namespace scorevue
