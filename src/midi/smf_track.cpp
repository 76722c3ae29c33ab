// Reading one track's events in turn: each delta time, status and data,
// the running status, and where a track ends or is cut off.
#include "midi/smf_track.h"

#include <algorithm>
#include <cstdio>

#include "midi/midi_numbers.h"

namespace scorevue::midi {
namespace {

constexpr int kLongestDelta = 4;
constexpr std::uint8_t kSysex = 0xF0;
constexpr std::uint8_t kSysexContinued = 0xF7;
constexpr std::uint32_t kTempoLength = 3;
constexpr std::size_t kSmallestWindow = 64;

// The data bytes a channel message's status takes.
int dataBytesOf(std::uint8_t status) {
  // The channel is masked off: 0xD3 gives 0xD0 and one data byte, 0x93 gives 0x90 and two.
  const int kind = status & 0xF0;
  return kind == kProgramChange || kind == 0xD0 ? 1 : 2;
}

std::uint8_t clampedData(std::uint8_t byte, TrackDamage& damage) {
  if (byte <= kLargestDataByte) return byte;
  ++damage.clamped;
  return kLargestDataByte;
}

}  // namespace

std::string atOffset(std::size_t offset, const std::string& what) {
  char text[32];
  std::snprintf(text, sizeof text, "at offset 0x%zX: ", offset);
  return text + what;
}

// The window is left out because it may point into the other cursor's buffer_; the copy keeps the
// position, time and running status and starts without a window.
TrackCursor::TrackCursor(const TrackCursor& other)
    : pos_(other.pos_),
      end_(other.end_),
      tick_(other.tick_),
      track_(other.track_),
      running_(other.running_),
      done_(other.done_),
      windowSize_(other.windowSize_) {}

TrackCursor& TrackCursor::operator=(const TrackCursor& other) {
  if (this != &other) {
    pos_ = other.pos_;
    end_ = other.end_;
    window_ = {};
    windowStart_ = 0;
    tick_ = other.tick_;
    track_ = other.track_;
    running_ = other.running_;
    done_ = other.done_;
    windowSize_ = other.windowSize_;
  }
  return *this;
}

// The window moved to the next event: all the track's rest in place, or a
// window of it read from the file. Where the bytes cannot be read, the
// track ends at what could be.
void TrackCursor::moveWindow(const SmfBytes& file) {
  const std::size_t count =
      file.inMemory() ? end_ - pos_ : std::min(end_ - pos_, std::max(windowSize_, kSmallestWindow));
  window_ = file.get(pos_, count, buffer_);
  windowStart_ = pos_;
  // A short read pulls the end in, even to pos_ itself, so end_ must be tested again after the
  // window moves.
  if (window_.size() < count) end_ = pos_ + window_.size();
}

bool TrackCursor::fail(std::size_t at, const std::string& what, std::string& error) {
  error = atOffset(at, what);
  done_ = true;
  return false;
}

// Gives one event a call. Damage leaves the loop and still yields an end-of-track event, while an
// error returns false; after either, done_ makes each later call return false.
bool TrackCursor::next(const SmfBytes& file, SmfEvent& e, TrackDamage& damage, std::string& error) {
  if (done_) return false;
  e.track = track_;
  e.kind = SmfKind::Channel;
  e.status = e.first = e.second = 0;
  e.tempo = 0;
  while (pos_ < end_) {
    reach(file);
    if (pos_ >= end_) break;
    const std::size_t deltaAt = pos_;
    const std::optional<std::uint32_t> delta = vlq();
    if (!delta) {
      // vlq() fails in two ways, told apart by the bytes taken: 81 80 80 80 00 takes five and is
      // an error, while a track ending after 81 80 took two and is cut.
      if (pos_ - deltaAt > kLongestDelta) return fail(deltaAt, "a delta time longer than 4 bytes", error);
      ++damage.cut;
      break;
    }
    // The delta counts even when its event is then ignored or cut off, so what follows keeps its
    // time.
    tick_ += *delta;
    if (pos_ >= end_) {
      ++damage.cut;
      break;
    }
    const std::size_t statusAt = pos_;
    std::uint8_t status = at(pos_);
    if (status >= 0x80) {
      ++pos_;
    } else if (running_ == 0) {
      return fail(statusAt, "a data byte with no status byte before it", error);
    } else {
      // pos_ stays on this byte, the message's first data byte: after 90 3C 40, the bytes 00 3E 40
      // are a delta of 0 and another note-on, for key 0x3E.
      status = running_;
    }
    e.tick = tick_;
    if (status < kSysex) {
      // Sysex and meta events leave running_ alone, so a channel message after one may still omit
      // its status.
      running_ = status;
      const int count = dataBytesOf(status);
      if (end_ - pos_ < static_cast<std::size_t>(count)) {
        ++damage.cut;
        break;
      }
      e.status = status;
      e.first = clampedData(at(pos_++), damage);
      if (count == 2) e.second = clampedData(at(pos_++), damage);
      return true;
    }
    if (status == kSysex || status == kSysexContinued) {
      const std::optional<std::uint32_t> length = vlq();
      // Unlike a delta time, a length of more than 4 bytes counts as a cut, not an error.
      if (!length || end_ - pos_ < *length) {
        ++damage.cut;
        break;
      }
      pos_ += *length;
      e.kind = SmfKind::Sysex;
      return true;
    }
    if (status != kMeta) {
      char text[80];
      std::snprintf(text, sizeof text, "the status byte 0x%02X, which a MIDI file does not define", status);
      return fail(statusAt, text, error);
    }
    if (pos_ >= end_) {
      ++damage.cut;
      break;
    }
    const std::uint8_t type = at(pos_++);
    const std::optional<std::uint32_t> length = vlq();
    if (!length || end_ - pos_ < *length) {
      ++damage.cut;
      break;
    }
    const std::size_t body = pos_;
    pos_ += *length;
    if (type == kEndOfTrack) {
      e.kind = SmfKind::EndOfTrack;
      done_ = true;
      return true;
    }
    if (type != kSetTempo) {
      e.kind = SmfKind::Meta;
      e.first = type;
      return true;
    }
    // A wrong length and a written 0 both become 0, so one test drops both and the loop goes on to
    // the next event. The bytes 07 A1 20 give 500000.
    const std::uint32_t tempo =
        *length == kTempoLength
            ? static_cast<std::uint32_t>(at(body)) << 16 | static_cast<std::uint32_t>(at(body + 1)) << 8 | at(body + 2)
            : 0;
    if (tempo != 0) {
      e.kind = SmfKind::Tempo;
      e.tempo = tempo;
      return true;
    }
    ++damage.badTempos;
  }
  // Reached when the bytes run out and from each break above, so a cut track counts in both cut
  // and noEnd.
  ++damage.noEnd;
  e.tick = tick_;
  e.kind = SmfKind::EndOfTrack;
  done_ = true;
  return true;
}

// A variable-length number; none when cut off or longer than 4 bytes
// (pos_ then past the fourth byte).
std::optional<std::uint32_t> TrackCursor::vlq() {
  std::uint32_t value = 0;
  for (int i = 0; i < kLongestDelta + 1; ++i) {
    if (pos_ >= end_) return std::nullopt;
    const std::uint8_t byte = at(pos_++);
    // The fifth byte is taken only to show the caller that the number was too long. Within four,
    // 81 48 gives 1 * 128 + 72 = 200.
    if (i == kLongestDelta) return std::nullopt;
    value = value << 7 | (byte & 0x7Fu);
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

}  // namespace scorevue::midi
