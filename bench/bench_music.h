// Music for the player's benchmark: a score as busy as a real one (eight
// channels, a few notes a second on each, the pitch wheel now and then,
// volume changes, percussion), an instrument bank with voices that ring,
// and an archive of such scores with the bank as its GENMIDI lump.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/genmidi_writer.h"
#include "support/score_writer.h"
#include "support/wad_writer.h"

namespace scorevue::bench {

inline constexpr std::uint64_t kTicksPerSecond = 140;
inline constexpr int kPercussionChannel = 15;
inline constexpr int kMelodicChannels = 7;  // 0-6, with percussion: eight busy channels

// The same numbers on every machine and compiler (no library distribution).
class Numbers {
 public:
  explicit Numbers(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // A number from `low` to `high`, both included.
  int between(int low, int high) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return low + static_cast<int>(state_ % static_cast<std::uint64_t>(high - low + 1));
  }

 private:
  std::uint64_t state_;
};

// One event of the score being made, at its tick.
struct TimedEvent {
  std::uint64_t tick;
  int order;  // at one tick: releases (0) before the rest (1)
  int type;   // 0 release, 1 play, 2 wheel, 4 controller, 5 instrument
  int channel;
  int first;
  int second;  // the play's volume (-1: none), the controller's value
};

// `seconds` of music at 140 ticks a second. Each seed gives other notes.
// The header's length field holds the low 16 bits of the events' length
// (a long score is longer than it can say; the player reads to the end of
// score).
inline std::vector<std::uint8_t> makeBusyScore(std::uint64_t seconds, std::uint64_t seed) {
  const std::uint64_t total = seconds * kTicksPerSecond;
  Numbers numbers(seed);
  std::vector<TimedEvent> events;
  auto add = [&events](std::uint64_t tick, int type, int channel, int first, int second) {
    events.push_back({tick, type == 0 ? 0 : 1, type, channel, first, second});
  };
  for (int channel = 0; channel < kMelodicChannels; ++channel) {
    add(0, 5, channel, numbers.between(0, 127), 0);
    add(0, 4, channel, 3, numbers.between(90, 127));  // volume
    add(0, 4, channel, 4, numbers.between(20, 108));  // pan
    const int base = 36 + 6 * channel;
    std::uint64_t nextWheel = static_cast<std::uint64_t>(numbers.between(140, 560));
    std::uint64_t nextVolume = static_cast<std::uint64_t>(numbers.between(420, 1120));
    for (std::uint64_t tick = static_cast<std::uint64_t>(numbers.between(0, 40)); tick < total;) {
      const auto gap = static_cast<std::uint64_t>(numbers.between(25, 70));  // some three notes a second
      const std::uint64_t off = std::min(tick + gap * 3 / 4, total);
      const int notes = numbers.between(0, 3) == 0 ? 2 : 1;  // now and then a chord
      for (int n = 0; n < notes; ++n) {
        const int note = base + numbers.between(0, 24) + 4 * n;
        add(tick, 1, channel, note, numbers.between(0, 3) == 0 ? numbers.between(64, 127) : -1);
        add(off, 0, channel, note, 0);
      }
      if (tick >= nextWheel) {
        add(tick, 2, channel, numbers.between(64, 192), 0);
        add(off, 2, channel, 128, 0);
        nextWheel = tick + static_cast<std::uint64_t>(numbers.between(280, 700));
      }
      if (tick >= nextVolume) {
        add(tick, 4, channel, 3, numbers.between(70, 127));
        nextVolume = tick + static_cast<std::uint64_t>(numbers.between(560, 1400));
      }
      tick += gap;
    }
  }
  constexpr int kDrums[] = {35, 36, 38, 40, 42, 44, 46, 49, 51, 57};
  add(0, 4, kPercussionChannel, 3, 110);
  for (std::uint64_t tick = 0; tick < total;) {
    const int key = kDrums[numbers.between(0, static_cast<int>(std::size(kDrums)) - 1)];
    add(tick, 1, kPercussionChannel, key, numbers.between(80, 127));
    add(std::min<std::uint64_t>(tick + 10, total), 0, kPercussionChannel, key, 0);
    tick += static_cast<std::uint64_t>(numbers.between(20, 40));
  }
  std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });

  testing::ScoreWriter writer;
  std::uint64_t now = 0;
  for (const TimedEvent& e : events) {
    writer.wait(e.tick - now);
    now = e.tick;
    switch (e.type) {
      case 0: writer.release(e.channel, e.first); break;
      case 1:
        if (e.second >= 0)
          writer.play(e.channel, e.first, e.second);
        else
          writer.play(e.channel, e.first);
        break;
      case 2: writer.wheel(e.channel, e.first); break;
      case 4: writer.controller(e.channel, e.first, e.second); break;
      default: writer.instrument(e.channel, e.first); break;
    }
  }
  writer.wait(total - now);
  return writer.bytes();
}

// The tests' sine bank, changed to ring as a game's does: releases from
// slow to fast, every third instrument on two voices, the percussion keys
// at fixed pitches.
inline std::vector<std::uint8_t> makeBenchBank() {
  return testing::makeTestGenmidi([](std::size_t record, opl::Instrument& instrument) {
    testing::setReleaseRate(instrument, static_cast<std::uint8_t>(4 + record % 12));
    if (record % 3 == 0) testing::makeDouble(instrument, 132);
    if (record >= opl::kMelodicInstruments) testing::makeFixed(instrument, static_cast<std::uint8_t>(40 + record % 40));
  });
}

// A WAD of the bank as GENMIDI and `count` (at most 99) scores of `seconds` each, D_PLAY01 on.
inline std::vector<std::uint8_t> makeMusicWad(unsigned count, std::uint64_t seconds) {
  std::vector<testing::LumpBytes> lumps = {{"GENMIDI", makeBenchBank()}};
  for (unsigned i = 1; i <= count; ++i) {
    std::string name = "D_PLAY" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    lumps.push_back({name, makeBusyScore(seconds, i)});
  }
  return testing::makeWad(lumps);
}

}  // namespace scorevue::bench
