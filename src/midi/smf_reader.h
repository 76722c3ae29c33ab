// A Standard MIDI File read from memory into its timed events, the tracks
// merged by time, with the tempo map among them. What a damaged file still
// lets be read is read, with a note; only what cannot be read at all fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scorevue::midi {

enum class SmfKind : std::uint8_t {
  Channel,     // a channel message: `status` with the channel, `first`, `second`
  Tempo,       // a set-tempo meta event: `tempo` microseconds a quarter note
  Meta,        // any other meta event but the end of track: `first` is its type
  Sysex,       // a system-exclusive event
  EndOfTrack,  // the end of a track (written, or where the track's bytes end)
};

struct SmfEvent {
  std::uint64_t tick = 0;
  std::uint32_t track = 0;
  SmfKind kind = SmfKind::Channel;
  std::uint8_t status = 0;
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  std::uint32_t tempo = 0;
};

struct SmfScore {
  std::string error;  // not empty: nothing could be read ("at offset 0x1A: ...")
  std::uint16_t format = 0;
  std::uint16_t division = 0;      // as written: bit 15 set for SMPTE time
  std::vector<SmfEvent> events;    // every track's, merged by time
  std::vector<std::string> notes;  // what was damaged, left out or mended
};

// The largest file read.
inline constexpr std::size_t kLargestMidiFile = 64u << 20;

SmfScore readSmf(std::span<const std::uint8_t> bytes);

}  // namespace scorevue::midi
