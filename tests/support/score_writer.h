// MUS scores for the player's tests, through the score library's writer:
// 9 primary and 6 secondary channels, no instrument list, time given as
// waits between events, and the end of score after the last one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "score/score_writer.h"

namespace scorevue::testing {

class ScoreWriter {
 public:
  ScoreWriter() { writer_.channels(9, 6); }

  // A note starts, with a volume byte or with the channel's last volume.
  ScoreWriter& play(int channel, int note, std::optional<int> volume = std::nullopt) {
    writer_.play(channel, note, volume);
    return *this;
  }
  ScoreWriter& release(int channel, int note) { return event(EventType::ReleaseNote, channel, note); }
  ScoreWriter& wheel(int channel, int value) { return event(EventType::PitchWheel, channel, value); }
  ScoreWriter& system(int channel, int number) { return event(EventType::SystemEvent, channel, number); }
  ScoreWriter& controller(int channel, int number, int value) {
    return event(EventType::Controller, channel, number, value);
  }
  ScoreWriter& instrument(int channel, int record) { return controller(channel, 0, record); }
  // Time passes after the last event; a wait of 0, or one before the first
  // event, writes nothing.
  ScoreWriter& wait(std::uint64_t ticks) {
    if (ticks > 0 && writer_.size() > kHeaderSize) writer_.delay(ticks);
    return *this;
  }
  // The bytes, closed with an end of score; the header's length field holds
  // the low 16 bits of the events' length.
  std::vector<std::uint8_t> bytes() const {
    ScoreHeader header = writer_.header();
    header.scoreLength = static_cast<std::uint16_t>(writer_.scoreLength());
    return writer_.bytes(header);
  }

 private:
  ScoreWriter& event(EventType type, int channel, int first, int second = 0) {
    writer_.event(type, channel, first, second);
    return *this;
  }

  scorevue::ScoreWriter writer_;
};

}  // namespace scorevue::testing
