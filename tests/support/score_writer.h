// MUS scores for the player's tests, written event by event: a 16-byte
// header with no instrument list, then the events, each delay as groups of
// seven bits, most significant first, bit 7 set on all but the last.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace scorevue::testing {

class ScoreWriter {
 public:
  // A note starts, with a volume byte or with the channel's last volume.
  ScoreWriter& play(int channel, int note, std::optional<int> volume = std::nullopt) {
    if (volume) return event(1, channel, {note | 0x80, *volume});
    return event(1, channel, {note});
  }
  ScoreWriter& release(int channel, int note) { return event(0, channel, {note}); }
  ScoreWriter& wheel(int channel, int value) { return event(2, channel, {value}); }
  ScoreWriter& system(int channel, int number) { return event(3, channel, {number}); }
  ScoreWriter& controller(int channel, int number, int value) { return event(4, channel, {number, value}); }
  ScoreWriter& instrument(int channel, int record) { return controller(channel, 0, record); }
  // Time passes after the last event.
  ScoreWriter& wait(std::uint64_t ticks) {
    pending_ += ticks;
    return *this;
  }
  // The bytes, closed with an end of score (after which the delay left, if any, passes).
  std::vector<std::uint8_t> bytes() {
    std::vector<std::uint8_t> events = events_;
    std::uint64_t last = lastEvent_;
    std::uint64_t pending = pending_;
    if (pending > 0 && !events.empty()) {
      putDelay(events, last, pending);
      pending = 0;
    }
    events.push_back(0x60);
    const auto length = static_cast<std::uint16_t>(events.size());
    // Magic, length, start 16, 9 primary and 6 secondary channels, no instruments.
    const std::uint8_t head[16] = {'M',
                                   'U',
                                   'S',
                                   0x1A,
                                   static_cast<std::uint8_t>(length),
                                   static_cast<std::uint8_t>(length >> 8),
                                   16,
                                   0,
                                   9,
                                   0,
                                   6,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0};
    std::vector<std::uint8_t> score;
    score.reserve(sizeof head + events.size());
    for (const std::uint8_t b : head) score.push_back(b);
    score.insert(score.end(), events.begin(), events.end());
    return score;
  }

 private:
  ScoreWriter& event(int type, int channel, std::vector<int> data) {
    if (pending_ > 0 && !events_.empty()) putDelay(events_, lastEvent_, pending_);
    pending_ = 0;
    lastEvent_ = events_.size();
    events_.push_back(static_cast<std::uint8_t>(type << 4 | channel));
    for (const int d : data) events_.push_back(static_cast<std::uint8_t>(d));
    return *this;
  }
  static void putDelay(std::vector<std::uint8_t>& events, std::uint64_t at, std::uint64_t ticks) {
    events[at] |= 0x80;
    std::vector<std::uint8_t> groups;
    do {
      groups.push_back(static_cast<std::uint8_t>(ticks & 0x7F));
      ticks >>= 7;
    } while (ticks > 0);
    for (std::size_t i = groups.size(); i-- > 0;)
      events.push_back(static_cast<std::uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
  }

  std::vector<std::uint8_t> events_;
  std::uint64_t lastEvent_ = 0;
  std::uint64_t pending_ = 0;
};

}  // namespace scorevue::testing
