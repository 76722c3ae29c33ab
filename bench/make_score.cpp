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
// delays, the header's counts right (except its length, over 64 KiB).
// A dense score is as packed as busy real music, about 2.5 bytes an event:
// mostly plays (few with a volume byte) and releases, a short delay after
// every second or third event, 15 channels busy, each note released after
// a while.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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

void appendDelay(std::vector<std::uint8_t>& out, std::uint32_t ticks) {
  std::uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<std::uint8_t>(ticks & 0x7F);
    ticks >>= 7;
  } while (ticks != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

// A header with no instruments, the events from offset 16, then noise.
int writeNoise(std::size_t target) {
  Random random;
  std::vector<std::uint8_t> score = {'M', 'U', 'S', 0x1A, 0, 0, 16, 0, 9, 0, 0, 0, 0, 0, 0, 0};
  while (score.size() < target) {
    const std::uint32_t word = random.next();
    for (int i = 0; i < 4; ++i) score.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  }
  score.resize(std::max<std::size_t>(target, 16));
  return std::fwrite(score.data(), 1, score.size(), stdout) == score.size() ? 0 : 1;
}

std::vector<std::uint8_t> makeScore(std::size_t target, std::uint32_t seed) {
  Random random(seed);
  std::vector<std::uint8_t> score = {'M', 'U', 'S', 0x1A, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::vector<std::uint8_t>> instruments = {{0, 0},  {24, 1, 8}, {33, 0},         {48, 0},  {56, 0},
                                                              {73, 0}, {81, 0},    {135, 2, 0, 25}, {138, 0}, {142, 0}};
  for (const auto& entry : instruments) score.insert(score.end(), entry.begin(), entry.end());
  score[12] = static_cast<std::uint8_t>(instruments.size());
  const std::size_t start = score.size();
  score[6] = static_cast<std::uint8_t>(start);

  std::uint8_t notes[16] = {};
  while (score.size() + 8 < target) {
    const int channel = random.below(10) == 0 ? 15 : static_cast<int>(random.below(9));
    const bool last = random.below(10) < 4;
    const std::uint8_t flag = last ? 0x80 : 0;
    const std::uint32_t kind = random.below(100);
    const auto event = [&](int type) { score.push_back(static_cast<std::uint8_t>(flag | type << 4 | channel)); };
    if (kind < 35) {  // play, often with a volume
      const std::uint8_t note = channel == 15 ? static_cast<std::uint8_t>(35 + random.below(47))
                                              : static_cast<std::uint8_t>(36 + random.below(48));
      notes[channel] = note;
      event(1);
      if (random.below(2) == 0) {
        score.push_back(static_cast<std::uint8_t>(note | 0x80));
        score.push_back(static_cast<std::uint8_t>(40 + random.below(88)));
      } else {
        score.push_back(note);
      }
    } else if (kind < 70) {  // release the channel's last note
      event(0);
      score.push_back(notes[channel]);
    } else if (kind < 78) {
      event(2);
      score.push_back(static_cast<std::uint8_t>(random.below(256)));
    } else if (kind < 81) {
      event(3);
      score.push_back(static_cast<std::uint8_t>(10 + random.below(5)));
    } else if (kind < 99) {  // controllers, a third of them instrument changes
      event(4);
      const std::uint8_t controller = random.below(3) == 0 ? 0 : static_cast<std::uint8_t>(1 + random.below(10));
      score.push_back(controller);
      score.push_back(static_cast<std::uint8_t>(random.below(128)));
    } else {
      event(random.below(2) == 0 ? 5 : 7);
      score.push_back(static_cast<std::uint8_t>(random.below(256)));
    }
    if (last) {
      const std::uint32_t size = random.below(10);
      appendDelay(score, size < 6   ? 1 + random.below(127)
                         : size < 9 ? 128 + random.below(16000)
                                    : 16384 + random.below(100000));
    }
  }
  score.push_back(0x60);  // end of score
  const std::size_t length = score.size() - start;
  score[4] = static_cast<std::uint8_t>(length);
  score[5] = static_cast<std::uint8_t>(length >> 8);
  return score;
}

std::vector<std::uint8_t> makeCleanScore(std::size_t target, std::uint32_t seed) {
  Random random(seed);
  constexpr int kMelodic = 9;  // channels 0 to 8, and percussion on 15
  constexpr std::uint8_t kPrograms[] = {0, 24, 33, 48, 56, 73, 81};
  std::vector<std::uint8_t> score = {'M', 'U', 'S', 0x1A, 0, 0, 0, 0, kMelodic, 0, 0, 0, 0, 0, 0, 0};
  std::size_t entries = 0;
  for (std::uint8_t program : kPrograms) score.insert(score.end(), {program, 0}), ++entries;
  for (int key = 135; key <= 181; ++key) score.insert(score.end(), {static_cast<std::uint8_t>(key), 0}), ++entries;
  score[12] = static_cast<std::uint8_t>(entries);
  const std::size_t start = score.size();
  score[6] = static_cast<std::uint8_t>(start);
  score[7] = static_cast<std::uint8_t>(start >> 8);

  std::vector<std::vector<std::uint8_t>> sounding(16);
  const auto event = [&](int type, int channel, bool last) {
    score.push_back(static_cast<std::uint8_t>((last ? 0x80 : 0) | type << 4 | channel));
  };
  const auto delay = [&] { appendDelay(score, random.below(8) == 0 ? 20 + random.below(100) : 1 + random.below(12)); };
  for (int channel = 0; channel < kMelodic; ++channel) {
    event(4, channel, false);
    score.insert(score.end(), {0, kPrograms[random.below(7)]});
  }
  while (score.size() + 64 < target) {
    const int channel = random.below(8) == 0 ? 15 : static_cast<int>(random.below(kMelodic));
    const bool last = random.below(10) < 4;
    const std::uint32_t kind = random.below(100);
    auto& notes = sounding[static_cast<std::size_t>(channel)];
    if (kind < 40 && notes.size() < 4) {  // play a note that is not sounding
      std::uint8_t note;
      do {
        note = channel == 15 ? static_cast<std::uint8_t>(35 + random.below(47))
                             : static_cast<std::uint8_t>(36 + random.below(48));
      } while (std::find(notes.begin(), notes.end(), note) != notes.end());
      notes.push_back(note);
      event(1, channel, last);
      if (random.below(2) == 0) {
        score.insert(score.end(),
                     {static_cast<std::uint8_t>(note | 0x80), static_cast<std::uint8_t>(40 + random.below(88))});
      } else {
        score.push_back(note);
      }
    } else if (kind < 80 && !notes.empty()) {  // release one that is
      const std::size_t which = random.below(static_cast<std::uint32_t>(notes.size()));
      event(0, channel, last);
      score.push_back(notes[which]);
      notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(which));
    } else if (kind < 88) {
      event(2, channel, last);
      score.push_back(static_cast<std::uint8_t>(random.below(256)));
    } else if (kind < 90) {
      event(3, channel, last);
      score.push_back(static_cast<std::uint8_t>(12 + random.below(3)));  // mono, poly, reset controllers
    } else {
      event(4, channel, last);
      const bool program = channel != 15 && random.below(4) == 0;
      score.push_back(program ? 0 : static_cast<std::uint8_t>(1 + random.below(9)));
      score.push_back(program ? kPrograms[random.below(7)] : static_cast<std::uint8_t>(random.below(128)));
    }
    if (last) delay();
  }
  for (int channel = 0; channel < 16; ++channel) {
    for (std::uint8_t note : sounding[static_cast<std::size_t>(channel)]) {
      event(0, channel, false);
      score.push_back(note);
    }
  }
  score.push_back(0x60);  // end of score
  const std::size_t length = score.size() - start;
  score[4] = static_cast<std::uint8_t>(length);
  score[5] = static_cast<std::uint8_t>(length >> 8);
  return score;
}

std::vector<std::uint8_t> makeDenseScore(std::size_t target, std::uint32_t seed) {
  Random random(seed);
  constexpr std::uint8_t kPrograms[] = {0, 24, 33, 48, 56, 73, 81};
  std::vector<std::uint8_t> score = {'M', 'U', 'S', 0x1A, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0};
  std::size_t entries = 0;
  for (std::uint8_t program : kPrograms) score.insert(score.end(), {program, 0}), ++entries;
  for (int key = 135; key <= 181; ++key) score.insert(score.end(), {static_cast<std::uint8_t>(key), 0}), ++entries;
  score[12] = static_cast<std::uint8_t>(entries);
  const std::size_t start = score.size();
  score[6] = static_cast<std::uint8_t>(start);
  score[7] = static_cast<std::uint8_t>(start >> 8);

  // Channels 0 to 13 and percussion on 15.
  const auto channelOf = [](std::uint32_t i) { return i < 14 ? static_cast<int>(i) : 15; };
  std::vector<std::vector<std::uint8_t>> sounding(16);
  std::uint32_t untilDelay = 2;
  const auto event = [&](int type, int channel) {
    const bool last = --untilDelay == 0;
    score.push_back(static_cast<std::uint8_t>((last ? 0x80 : 0) | type << 4 | channel));
    return last;
  };
  const auto delayAfter = [&](bool last) {
    if (!last) return;
    appendDelay(score, 1 + random.below(random.below(16) == 0 ? 60 : 8));
    untilDelay = 2 + random.below(2);
  };
  for (int channel = 0; channel < 14; ++channel) {
    const bool last = event(4, channel);
    score.insert(score.end(), {0, kPrograms[random.below(7)]});
    delayAfter(last);
  }
  while (score.size() + 256 < target) {
    const int channel = channelOf(random.below(15));
    auto& notes = sounding[static_cast<std::size_t>(channel)];
    const std::uint32_t kind = random.below(100);
    if (kind < 3) {  // now and then a controller or the pitch wheel
      const bool wheel = kind == 0;
      const bool last = event(wheel ? 2 : 4, channel);
      if (wheel) {
        score.push_back(static_cast<std::uint8_t>(96 + random.below(64)));
      } else {
        score.insert(score.end(),
                     {static_cast<std::uint8_t>(3 + random.below(2)), static_cast<std::uint8_t>(random.below(128))});
      }
      delayAfter(last);
    } else if (notes.size() < 2 || (notes.size() < 5 && kind < 52)) {  // play a note that is not sounding
      std::uint8_t note;
      do {
        note = channel == 15 ? static_cast<std::uint8_t>(35 + random.below(47))
                             : static_cast<std::uint8_t>(36 + random.below(48));
      } while (std::find(notes.begin(), notes.end(), note) != notes.end());
      notes.push_back(note);
      const bool last = event(1, channel);
      if (random.below(20) == 0) {
        score.insert(score.end(),
                     {static_cast<std::uint8_t>(note | 0x80), static_cast<std::uint8_t>(40 + random.below(88))});
      } else {
        score.push_back(note);
      }
      delayAfter(last);
    } else {  // release the oldest
      const bool last = event(0, channel);
      score.push_back(notes.front());
      notes.erase(notes.begin());
      delayAfter(last);
    }
  }
  for (int channel = 0; channel < 16; ++channel) {
    for (std::uint8_t note : sounding[static_cast<std::size_t>(channel)]) {
      score.push_back(static_cast<std::uint8_t>(channel));  // a release, no delay
      score.push_back(note);
    }
  }
  score.push_back(0x60);  // end of score
  const std::size_t length = score.size() - start;
  score[4] = static_cast<std::uint8_t>(length);
  score[5] = static_cast<std::uint8_t>(length >> 8);
  return score;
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
  if (dense) return writeFile(makeDenseScore(target, 0), stdout) ? 0 : 1;
  return writeFile(clean ? makeCleanScore(target, 0) : makeScore(target, 0), stdout) ? 0 : 1;
}
