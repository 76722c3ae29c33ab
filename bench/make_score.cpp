// Writes a deterministic MUS score of about the given size for benchmarks:
// a realistic mix of every event type on all channels, delays of one to three
// bytes, instrument changes and percussion. With --random, random bytes
// behind a valid header, so that events, data and delays fall as they may.
//   make_score BYTES > big.mus
//   make_score --random BYTES > noise.mus
//   make_score --files N BYTES DIR     N different scores DIR/s00000.mus ...
//   make_score --clean BYTES > clean.mus
//   make_score --clean-files N BYTES DIR
//   make_score --dense BYTES > dense.mus
// A clean score is one a checker finds nothing wrong with, as most real ones
// are: each note released, instruments listed, values in range, short
// delays, the header's counts right (except its length, over 64 KiB). A
// dense score is a clean one as packed as real music: some 2.5 bytes an
// event, mostly plays and releases without a volume byte, a delay after
// every second or third event, 15 channels busy, each note released after
// a few others.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "score/score_header.h"
#include "score/score_writer.h"

namespace {

using scorevue::appendScoreHeader;
using scorevue::EventType;
using scorevue::kHeaderSize;
using scorevue::ScoreHeader;
using scorevue::ScoreWriter;

class Random {  // xorshift: the same score for the same size (and seed), everywhere
 public:
  Random() = default;
  explicit Random(std::uint32_t seed) : state_(2463534242u ^ (seed * 2654435761u)) {
    if (state_ == 0) state_ = 1;
  }
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::uint32_t below(std::uint32_t n) { return next() % n; }

 private:
  std::uint32_t state_ = 2463534242u;
};

// The whole score; the header's length field holds the low 16 bits of the
// events' length (past 64 KiB a score is longer than its header can say).
std::vector<std::uint8_t> bytesOf(const ScoreWriter& score) {
  ScoreHeader header = score.header();
  header.scoreLength = static_cast<std::uint16_t>(score.scoreLength());
  return score.bytes(header);
}

// A header with no instruments, the events from offset 16, then noise.
int writeNoise(std::size_t target) {
  Random random;
  ScoreHeader header;
  header.scoreStart = kHeaderSize;
  header.primaryChannels = 9;
  std::vector<std::uint8_t> score;
  appendScoreHeader(header, score);
  while (score.size() < target) {
    const std::uint32_t word = random.next();
    for (int i = 0; i < 4; ++i) score.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  }
  score.resize(std::max<std::size_t>(target, kHeaderSize));
  return std::fwrite(score.data(), 1, score.size(), stdout) == score.size() ? 0 : 1;
}

std::vector<std::uint8_t> makeScore(std::size_t target, std::uint32_t seed) {
  Random random(seed);
  ScoreWriter score;
  score.channels(9, 0)
      .listInstrument(0)
      .listInstrument(24, {8})
      .listInstrument(33)
      .listInstrument(48)
      .listInstrument(56)
      .listInstrument(73)
      .listInstrument(81)
      .listInstrument(135, {0, 25})
      .listInstrument(138)
      .listInstrument(142);

  int notes[16] = {};
  while (score.size() + 8 < target) {
    const int channel = random.below(10) == 0 ? 15 : static_cast<int>(random.below(9));
    const bool last = random.below(10) < 4;
    const std::uint32_t kind = random.below(100);
    if (kind < 35) {  // play, often with a volume
      const int note =
          channel == 15 ? static_cast<int>(35 + random.below(47)) : static_cast<int>(36 + random.below(48));
      notes[channel] = note;
      if (random.below(2) == 0)
        score.play(channel, note, static_cast<int>(40 + random.below(88)));
      else
        score.play(channel, note);
    } else if (kind < 70) {  // release the channel's last note
      score.release(channel, notes[channel]);
    } else if (kind < 78) {
      score.wheel(channel, static_cast<int>(random.below(256)));
    } else if (kind < 81) {
      score.system(channel, static_cast<int>(10 + random.below(5)));
    } else if (kind < 99) {  // controllers, a third of them instrument changes
      const int controller = random.below(3) == 0 ? 0 : static_cast<int>(1 + random.below(10));
      score.controller(channel, controller, static_cast<int>(random.below(128)));
    } else {
      const EventType type = random.below(2) == 0 ? EventType::Unassigned5 : EventType::Unassigned7;
      score.event(type, channel, static_cast<int>(random.below(256)));
    }
    if (last) {
      const std::uint32_t size = random.below(10);
      score.delay(size < 6   ? 1 + random.below(127)
                  : size < 9 ? 128 + random.below(16000)
                             : 16384 + random.below(100000));
    }
  }
  score.endOfScore();
  return bytesOf(score);
}

// The instrument list of the clean and dense scores: the programs they
// play and every percussion key.
constexpr int kPrograms[] = {0, 24, 33, 48, 56, 73, 81};
void listEveryInstrument(ScoreWriter& score) {
  for (const int program : kPrograms) score.listInstrument(program);
  for (int key = 135; key <= 181; ++key) score.listInstrument(key);
}

int playableNote(Random& random, int channel) {
  return channel == 15 ? static_cast<int>(35 + random.below(47)) : static_cast<int>(36 + random.below(48));
}

std::vector<std::uint8_t> makeCleanScore(std::size_t target, std::uint32_t seed) {
  Random random(seed);
  constexpr int kMelodic = 9;  // channels 0 to 8, and percussion on 15
  ScoreWriter score;
  score.channels(kMelodic, 0);
  listEveryInstrument(score);

  std::vector<std::vector<int>> sounding(16);
  const auto delay = [&] { score.delay(random.below(8) == 0 ? 20 + random.below(100) : 1 + random.below(12)); };
  for (int channel = 0; channel < kMelodic; ++channel) score.instrument(channel, kPrograms[random.below(7)]);
  while (score.size() + 64 < target) {
    const int channel = random.below(8) == 0 ? 15 : static_cast<int>(random.below(kMelodic));
    const bool last = random.below(10) < 4;
    const std::uint32_t kind = random.below(100);
    auto& notes = sounding[static_cast<std::size_t>(channel)];
    if (kind < 40 && notes.size() < 4) {  // play a note that is not sounding
      int note;
      do {
        note = playableNote(random, channel);
      } while (std::find(notes.begin(), notes.end(), note) != notes.end());
      notes.push_back(note);
      if (random.below(2) == 0)
        score.play(channel, note, static_cast<int>(40 + random.below(88)));
      else
        score.play(channel, note);
    } else if (kind < 80 && !notes.empty()) {  // release one that is
      const std::size_t which = random.below(static_cast<std::uint32_t>(notes.size()));
      score.release(channel, notes[which]);
      notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(which));
    } else if (kind < 88) {
      score.wheel(channel, static_cast<int>(random.below(256)));
    } else if (kind < 90) {
      score.system(channel, static_cast<int>(12 + random.below(3)));  // mono, poly, reset controllers
    } else {
      const bool program = channel != 15 && random.below(4) == 0;
      const int number = program ? 0 : static_cast<int>(1 + random.below(9));
      const int value = program ? kPrograms[random.below(7)] : static_cast<int>(random.below(128));
      score.controller(channel, number, value);
    }
    if (last) delay();
  }
  for (int channel = 0; channel < 16; ++channel)
    for (const int note : sounding[static_cast<std::size_t>(channel)]) score.release(channel, note);
  score.endOfScore();
  return bytesOf(score);
}

std::vector<std::uint8_t> makeDenseScore(std::size_t target) {
  Random random(1);
  constexpr int kMelodic = 14;  // channels 0 to 13, and percussion on 15
  ScoreWriter score;
  score.channels(kMelodic, 0);
  listEveryInstrument(score);

  std::vector<std::vector<int>> sounding(16);
  int untilDelay = 2;
  // A delay after every second or third event: whether the next event has one.
  const auto nextHasDelay = [&] {
    const bool last = --untilDelay == 0;
    if (last) untilDelay = 2 + static_cast<int>(random.below(2));
    return last;
  };
  const auto delay = [&] { score.delay(random.below(16) == 0 ? 128 + random.below(400) : 1 + random.below(60)); };
  for (int channel = 0; channel < kMelodic; ++channel) {
    const bool last = nextHasDelay();
    score.instrument(channel, kPrograms[channel % 7]);  // every program listed is played
    if (last) delay();
  }
  while (score.size() + 64 < target) {
    const std::uint32_t pick = random.below(15);
    const int channel = pick == 14 ? 15 : static_cast<int>(pick);
    auto& notes = sounding[static_cast<std::size_t>(channel)];
    const std::uint32_t kind = random.below(100);
    bool last;
    if (kind < 94 && (notes.empty() || (notes.size() < 4 && random.below(2) == 0))) {  // play a note
      int note;
      do {
        note = playableNote(random, channel);
      } while (std::find(notes.begin(), notes.end(), note) != notes.end());
      notes.push_back(note);
      last = nextHasDelay();
      if (random.below(10) == 0)
        score.play(channel, note, static_cast<int>(40 + random.below(88)));
      else
        score.play(channel, note);
    } else if (kind < 94) {  // release the one that has sounded longest
      last = nextHasDelay();
      score.release(channel, notes.front());
      notes.erase(notes.begin());
    } else if (kind < 97) {
      last = nextHasDelay();
      score.wheel(channel, static_cast<int>(random.below(256)));
    } else {
      last = nextHasDelay();
      const int number = static_cast<int>(2 + random.below(8));
      score.controller(channel, number, static_cast<int>(random.below(128)));
    }
    if (last) delay();
  }
  for (int channel = 0; channel < 16; ++channel) {
    for (const int note : sounding[static_cast<std::size_t>(channel)]) {
      const bool last = nextHasDelay();
      score.release(channel, note);
      if (last) delay();
    }
  }
  score.endOfScore();
  return bytesOf(score);
}

bool writeFile(const std::vector<std::uint8_t>& bytes, std::FILE* out) {
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool noise = argc == 3 && mode == "--random";
  const bool clean = argc == 3 && mode == "--clean";
  const bool dense = argc == 3 && mode == "--dense";
  const bool files = argc == 5 && (mode == "--files" || mode == "--clean-files");
  if (argc != 2 && !noise && !clean && !dense && !files) {
    std::fprintf(stderr,
                 "usage: make_score [--random | --clean | --dense] BYTES | make_score --files|--clean-files N BYTES "
                 "DIR\n");
    return 2;
  }
  if (files) {
    const unsigned long count = std::strtoul(argv[2], nullptr, 10);
    const std::size_t target = std::strtoull(argv[3], nullptr, 10);
    for (unsigned long i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/s%05lu.mus", i);
      const auto seed = static_cast<std::uint32_t>(i + 1);
      std::FILE* out = std::fopen((std::string(argv[4]) + name).c_str(), "wb");
      if (out == nullptr) return 1;
      const bool written = writeFile(mode == "--files" ? makeScore(target, seed) : makeCleanScore(target, seed), out);
      if (std::fclose(out) != 0 || !written) return 1;
    }
    return 0;
  }
  const std::size_t target = std::strtoull(argv[argc - 1], nullptr, 10);
  if (noise) return writeNoise(target);
  if (dense) return writeFile(makeDenseScore(target), stdout) ? 0 : 1;
  return writeFile(clean ? makeCleanScore(target, 0) : makeScore(target, 0), stdout) ? 0 : 1;
}
