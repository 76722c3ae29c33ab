// A small reader of Standard MIDI Files of format 0, for the tests and the
// fuzz target to read the converter's output back: the header, the one
// track, and its events with running status, each at its absolute time.
// Anything it does not expect of such a file is an error.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scorevue::testing {

struct SmfEvent {
  std::uint64_t time = 0;
  int status = 0;  // 0x80-0xEF with the channel, or 0xFF for a meta event
  int first = 0;   // the data bytes, or the meta event's type in `first`
  int second = 0;
  std::vector<std::uint8_t> meta;  // a meta event's bytes
  bool operator==(const SmfEvent&) const = default;
};

struct SmfFile {
  std::string error;  // empty when the file read as expected
  int division = 0;
  std::vector<SmfEvent> events;  // the last is the end of track
};

inline SmfFile readSmf(std::span<const std::uint8_t> bytes) {
  SmfFile file;
  std::size_t at = 0;
  auto fail = [&](const char* what) {
    file.error = std::string(what) + " at byte " + std::to_string(at);
    return file;
  };
  auto u32 = [&](std::size_t from) {
    return std::uint32_t{bytes[from]} << 24 | std::uint32_t{bytes[from + 1]} << 16 |
           std::uint32_t{bytes[from + 2]} << 8 | bytes[from + 3];
  };
  static constexpr std::uint8_t kHead[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
  static constexpr std::uint8_t kTrack[] = {'M', 'T', 'r', 'k'};
  if (bytes.size() < 22) return fail("too short");
  for (std::size_t i = 0; i < sizeof kHead; ++i)
    if (bytes[i] != kHead[i]) return fail("not the head of a format-0 file of one track");
  file.division = bytes[12] << 8 | bytes[13];
  if (file.division == 0 || file.division > 0x7FFF) return fail("a division of 0 or of SMPTE time");
  for (std::size_t i = 0; i < sizeof kTrack; ++i)
    if (bytes[14 + i] != kTrack[i]) return fail("no MTrk");
  if (u32(18) != bytes.size() - 22) return fail("a track length that is not the rest of the file");
  at = 22;
  std::uint64_t time = 0;
  int running = 0;
  auto byte = [&]() -> int { return at < bytes.size() ? bytes[at++] : -1; };
  auto quantity = [&](int most) -> std::int64_t {
    std::uint64_t value = 0;
    for (int i = 0; i < most; ++i) {
      const int b = byte();
      if (b < 0) return -1;
      value = value << 7 | static_cast<std::uint64_t>(b & 0x7F);
      if ((b & 0x80) == 0) return static_cast<std::int64_t>(value);
    }
    return -1;
  };
  while (at < bytes.size()) {
    if (!file.events.empty() && file.events.back().status == 0xFF && file.events.back().first == 0x2F)
      return fail("bytes after the end of track");
    const std::int64_t delta = quantity(4);
    if (delta < 0) return fail("a delta time longer than four bytes or cut off");
    time += static_cast<std::uint64_t>(delta);
    SmfEvent event;
    event.time = time;
    int b = byte();
    if (b < 0) return fail("an event cut off");
    if (b == 0xFF) {
      event.status = 0xFF;
      event.first = byte();
      const std::int64_t length = quantity(4);
      if (event.first < 0 || event.first > 0x7F || length < 0 || static_cast<std::uint64_t>(length) > bytes.size() - at)
        return fail("a meta event cut off");
      event.meta.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at) + length);
      at += static_cast<std::size_t>(length);
      running = 0;
      file.events.push_back(std::move(event));
      continue;
    }
    if (b >= 0xF0) return fail("a system exclusive or system message");
    if (b & 0x80) {
      running = b;
      b = byte();
    } else if (running == 0) {
      return fail("a data byte without a running status");
    }
    event.status = running;
    event.first = b;
    const bool two = (running & 0xF0) != 0xC0 && (running & 0xF0) != 0xD0;
    if (two) event.second = byte();
    if (event.first < 0 || event.first > 0x7F || event.second < 0 || event.second > 0x7F)
      return fail("a data byte of 128 or more, or cut off");
    file.events.push_back(std::move(event));
  }
  if (file.events.empty() || file.events.back().status != 0xFF || file.events.back().first != 0x2F ||
      !file.events.back().meta.empty())
    return fail("no end of track at the end");
  return file;
}

}  // namespace scorevue::testing
