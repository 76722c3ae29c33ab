// Writes a deterministic MUS score of about the given size for benchmarks:
// a realistic mix of every event type on all channels, delays of one to three
// bytes, instrument changes and percussion. With --random, random bytes
// behind a valid header, so that events, data and delays fall as they may.
//   make_score BYTES > big.mus
//   make_score --random BYTES > noise.mus
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Random {  // xorshift: the same score for the same size, everywhere
 public:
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

}  // namespace

int main(int argc, char** argv) {
  const bool noise = argc == 3 && std::string(argv[1]) == "--random";
  if (argc != 2 && !noise) {
    std::fprintf(stderr, "usage: make_score [--random] BYTES\n");
    return 2;
  }
  const std::size_t target = std::strtoull(argv[argc - 1], nullptr, 10);
  if (noise) return writeNoise(target);
  Random random;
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
  return std::fwrite(score.data(), 1, score.size(), stdout) == score.size() ? 0 : 1;
}
