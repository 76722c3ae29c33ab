// One track of a MIDI file read an event at a time, over the file's bytes:
// delta times, running status, meta and system-exclusive events, and what
// a damaged track still lets be read. It keeps no event behind it, and of
// a file read by offset only a window of its track's bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midi/smf_bytes.h"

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

// What tracks told of their damage, for the reader's notes.
struct TrackDamage {
  std::uint64_t clamped = 0;    // data bytes above 127
  std::uint64_t badTempos = 0;  // tempos of 0 or of a wrong length, left out
  std::uint32_t noEnd = 0;      // tracks without an end of track
  std::uint32_t cut = 0;        // tracks whose last event is cut off
};

// The most bytes an event is read by, its skipped data aside: the delta
// time, the meta status, type and length, and a tempo's three bytes.
inline constexpr std::size_t kLongestEventHead = 16;
// The most bytes a file read by offset has read at a time for a track.
inline constexpr std::size_t kLargestTrackWindow = 64 * 1024;

// Where one track's reading stands: small, as a file may hold many tracks.
// A copy starts with no window: it reads its own.
class TrackCursor {
 public:
  // The track numbered `track` is the bytes [pos, end) of the file; of a
  // file read by offset, `window` bytes of it are read at a time (at least 64).
  TrackCursor(std::size_t pos, std::size_t end, std::uint32_t track, std::size_t window = kLargestTrackWindow)
      : pos_(pos), end_(end), track_(track), windowSize_(window) {}
  TrackCursor(const TrackCursor& other);
  TrackCursor& operator=(const TrackCursor& other);

  // The next event of the track in `file` into `e`; false past its end of
  // track (one is made where the bytes end without it), or at an error,
  // which then goes into `error` and stops the whole file. Bytes that
  // cannot be read end the track there, as if it were cut off.
  bool next(const SmfBytes& file, SmfEvent& e, TrackDamage& damage, std::string& error);
  // The bytes read at a time from here on.
  void setWindowSize(std::size_t window) { windowSize_ = window; }

 private:
  // Makes the next event's first bytes readable.
  void reach(const SmfBytes& file) {
    if (pos_ < windowStart_ || std::min(end_, pos_ + kLongestEventHead) > windowStart_ + window_.size())
      moveWindow(file);
  }
  void moveWindow(const SmfBytes& file);
  std::uint8_t at(std::size_t pos) const { return window_[pos - windowStart_]; }
  std::optional<std::uint32_t> vlq();
  bool fail(std::size_t at, const std::string& what, std::string& error);

  std::size_t pos_;
  std::size_t end_;
  // The bytes [windowStart_, windowStart_ + window_.size()) of the file.
  std::span<const std::uint8_t> window_;
  std::size_t windowStart_ = 0;
  std::vector<std::uint8_t> buffer_;  // the window of a file read by offset
  std::uint64_t tick_ = 0;
  std::uint32_t track_;
  std::uint8_t running_ = 0;
  bool done_ = false;
  std::size_t windowSize_;
};

// "at offset 0x1A: " and what was found there.
std::string atOffset(std::size_t offset, const std::string& what);

}  // namespace scorevue::midi
