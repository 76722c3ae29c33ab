// Writes a deterministic Standard MIDI File of about the given size for
// benchmarks: one track (format 0) or several (format 1, the first holding
// the tempo map and text). The music tracks play and release notes on a
// shared grid of times, so that tracks often meet at one tick and a note
// released in one is struck again in another; with running status, both
// kinds of release, programs, controllers (one that MUS does not have),
// pitch bends, aftertouch, text events and system-exclusive messages.
//   make_midi BYTES > one.mid
//   make_midi --tracks N BYTES > several.mid
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Random {  // xorshift: the same file for the same arguments, everywhere
 public:
  explicit Random(std::uint32_t seed) : state_(2463534242u ^ (seed * 2654435761u)) {
    if (state_ == 0) state_ = 1;
  }
  std::uint32_t below(std::uint32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ % n;
  }

 private:
  std::uint32_t state_;
};

using Bytes = std::vector<std::uint8_t>;

void variableLength(Bytes& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

void big32(Bytes& out, std::size_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void chunk(Bytes& out, const char* magic, const Bytes& body) {
  out.insert(out.end(), magic, magic + 4);
  big32(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
}

// One track's events, written with running status where the status repeats.
class Track {
 public:
  void event(std::uint32_t delta, std::uint8_t status, std::initializer_list<std::uint8_t> data) {
    variableLength(bytes_, delta);
    if (status != running_) bytes_.push_back(status);
    running_ = status;
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  void meta(std::uint32_t delta, std::uint8_t type, const Bytes& data) {
    variableLength(bytes_, delta);
    bytes_.push_back(0xFF);
    bytes_.push_back(type);
    variableLength(bytes_, static_cast<std::uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    running_ = 0;
  }
  void sysex(std::uint32_t delta, const Bytes& data) {
    variableLength(bytes_, delta);
    bytes_.push_back(0xF0);
    variableLength(bytes_, static_cast<std::uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    running_ = 0;
  }
  std::size_t size() const { return bytes_.size(); }
  Bytes finish() {
    meta(0, 0x2F, {});
    return bytes_;
  }

 private:
  Bytes bytes_;
  std::uint8_t running_ = 0;
};

// A music track of about `target` bytes on `channel`: times on a grid of
// 24 ticks, so that every track meets the others.
Bytes musicTrack(std::size_t target, std::uint8_t channel, std::uint32_t seed) {
  Random random(seed);
  Track track;
  const auto status = [&](int kind) { return static_cast<std::uint8_t>(kind | channel); };
  track.meta(0, 0x03, {'p', 'a', 'r', 't'});
  track.event(0, status(0xC0), {static_cast<std::uint8_t>(random.below(128))});
  std::vector<std::uint8_t> sounding;
  std::uint32_t delta = 0;
  while (track.size() + 8 < target) {
    const std::uint32_t pick = random.below(100);
    if (pick < 40 || sounding.empty()) {
      const auto key = static_cast<std::uint8_t>(36 + random.below(48));
      track.event(delta, status(0x90), {key, static_cast<std::uint8_t>(64 + random.below(4) * 16)});
      sounding.push_back(key);
    } else if (pick < 75) {
      const std::size_t at = random.below(static_cast<std::uint32_t>(sounding.size()));
      const std::uint8_t key = sounding[at];
      sounding.erase(sounding.begin() + static_cast<std::ptrdiff_t>(at));
      if (random.below(2) == 0)
        track.event(delta, status(0x90), {key, 0});
      else
        track.event(delta, status(0x80), {key, 64});
    } else if (pick < 83) {
      static constexpr std::uint8_t kControls[] = {7, 10, 1, 11, 64, 101};
      track.event(delta, status(0xB0), {kControls[random.below(6)], static_cast<std::uint8_t>(random.below(128))});
    } else if (pick < 90) {
      track.event(delta, status(0xE0), {0, static_cast<std::uint8_t>(random.below(128))});
    } else if (pick < 93) {
      track.event(delta, status(0xD0), {static_cast<std::uint8_t>(random.below(128))});
    } else if (pick < 95) {
      track.event(delta, status(0xC0), {static_cast<std::uint8_t>(random.below(128))});
    } else if (pick < 97) {
      track.sysex(delta, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    } else {
      track.meta(delta, 0x01, {'c', 'u', 'e'});
    }
    delta = random.below(3) == 0 ? 24 * (1 + random.below(3)) : 0;
  }
  for (std::uint8_t key : sounding) track.event(0, status(0x80), {key, 0});
  return track.finish();
}

// The conductor track: a name, then a tempo change every few bars.
Bytes tempoTrack(std::uint32_t length) {
  Random random(7);
  Track track;
  track.meta(0, 0x03, {'b', 'e', 'n', 'c', 'h'});
  for (std::uint32_t at = 0; at < length; at += 96 * 16) {
    const std::uint32_t tempo = 400000 + random.below(200000);
    track.meta(at == 0 ? 0 : 96 * 16, 0x51,
               {static_cast<std::uint8_t>(tempo >> 16), static_cast<std::uint8_t>(tempo >> 8),
                static_cast<std::uint8_t>(tempo)});
  }
  return track.finish();
}

// The ticks a music track of `target` bytes lasts, about: a delay after a
// third of its events (some 3 bytes each), 48 ticks on average.
std::uint32_t ticksOf(std::size_t target) { return static_cast<std::uint32_t>(target / 3 / 3 * 48); }

}  // namespace

int main(int argc, char** argv) {
  int tracks = 1;
  int arg = 1;
  if (argc == 4 && std::strcmp(argv[1], "--tracks") == 0) {
    tracks = std::atoi(argv[2]);
    arg = 3;
  }
  if (argc != arg + 1 || tracks < 1 || tracks > 64) {
    std::fprintf(stderr, "usage: make_midi [--tracks N (1-64)] BYTES > out.mid\n");
    return 2;
  }
  const std::size_t target = std::strtoull(argv[arg], nullptr, 10);
  Bytes file;
  Bytes header;
  const int format = tracks == 1 ? 0 : 1;
  for (int value : {format, tracks, 96}) {
    header.push_back(static_cast<std::uint8_t>(value >> 8));
    header.push_back(static_cast<std::uint8_t>(value));
  }
  chunk(file, "MThd", header);
  const int music = tracks == 1 ? 1 : tracks - 1;
  const std::size_t each = target / static_cast<std::size_t>(music);
  if (tracks > 1) chunk(file, "MTrk", tempoTrack(ticksOf(each)));
  for (int t = 0; t < music; ++t)
    chunk(file, "MTrk", musicTrack(each, static_cast<std::uint8_t>(t % 3), static_cast<std::uint32_t>(t + 1)));
  return std::fwrite(file.data(), 1, file.size(), stdout) == file.size() ? 0 : 1;
}
