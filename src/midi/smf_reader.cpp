// Reading a MIDI file's chunks and its tracks' events: running status,
// delta times, meta and system-exclusive events, and the merge by time.
#include "midi/smf_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "midi/midi_numbers.h"

namespace scorevue::midi {
namespace {

constexpr std::array<std::uint8_t, 4> kHeaderMagic = {'M', 'T', 'h', 'd'};
constexpr std::array<std::uint8_t, 4> kRiffMagic = {'R', 'I', 'F', 'F'};
constexpr std::array<std::uint8_t, 4> kRmidMagic = {'R', 'M', 'I', 'D'};
constexpr std::array<std::uint8_t, 4> kDataMagic = {'d', 'a', 't', 'a'};
constexpr std::size_t kChunkHead = 8;
constexpr std::size_t kRiffHead = 12;
constexpr std::size_t kShortestHeader = 6;
constexpr int kLongestDelta = 4;
constexpr std::uint8_t kSysex = 0xF0;
constexpr std::uint8_t kSysexContinued = 0xF7;
constexpr std::uint32_t kTempoLength = 3;

bool magicAt(std::span<const std::uint8_t> bytes, std::size_t at, const std::array<std::uint8_t, 4>& magic) {
  return bytes.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}
std::uint32_t big32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
std::uint32_t little32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at + 3]) << 24 | static_cast<std::uint32_t>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(b[at + 1]) << 8 | b[at];
}

std::string at(std::size_t offset, const std::string& what) {
  char text[32];
  std::snprintf(text, sizeof text, "at offset 0x%zX: ", offset);
  return text + what;
}

// The data bytes a channel message's status takes.
int dataBytesOf(std::uint8_t status) {
  const int kind = status & 0xF0;
  return kind == kProgramChange || kind == 0xD0 ? 1 : 2;
}

// What the tracks told, for the notes.
struct Damage {
  std::uint64_t clamped = 0;
  std::uint64_t badTempos = 0;
  std::uint32_t noEnd = 0;  // tracks without an end of track
  std::uint32_t cut = 0;    // tracks whose last event is cut off
};

// One track's bytes, [pos, end) of the whole file, read into events.
class TrackReader {
 public:
  TrackReader(std::span<const std::uint8_t> file, std::size_t pos, std::size_t end, std::uint32_t track,
              std::vector<SmfEvent>& out, Damage& damage)
      : b_(file), pos_(pos), end_(end), track_(track), out_(out), damage_(damage) {}

  // Empty, or the error that stops the whole file.
  std::string read() {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (pos_ < end_) {
      const std::size_t deltaAt = pos_;
      std::optional<std::uint32_t> delta = vlq();
      if (!delta) {
        if (pos_ - deltaAt > kLongestDelta) return at(deltaAt, "a delta time longer than 4 bytes");
        ++damage_.cut;
        break;
      }
      tick += *delta;
      if (pos_ >= end_) {
        ++damage_.cut;
        break;
      }
      const std::size_t statusAt = pos_;
      std::uint8_t status = b_[pos_];
      if (status >= 0x80) {
        ++pos_;
      } else if (running == 0) {
        return at(statusAt, "a data byte with no status byte before it");
      } else {
        status = running;
      }
      SmfEvent e;
      e.tick = tick;
      e.track = track_;
      if (status < kSysex) {
        running = status;
        const int count = dataBytesOf(status);
        if (end_ - pos_ < static_cast<std::size_t>(count)) {
          ++damage_.cut;
          break;
        }
        e.status = status;
        e.first = data(b_[pos_++]);
        if (count == 2) e.second = data(b_[pos_++]);
        out_.push_back(e);
      } else if (status == kSysex || status == kSysexContinued) {
        const std::optional<std::uint32_t> length = vlq();
        if (!length || end_ - pos_ < *length) {
          ++damage_.cut;
          break;
        }
        pos_ += *length;
        e.kind = SmfKind::Sysex;
        out_.push_back(e);
      } else if (status == kMeta) {
        if (pos_ >= end_) {
          ++damage_.cut;
          break;
        }
        const std::uint8_t type = b_[pos_++];
        const std::optional<std::uint32_t> length = vlq();
        if (!length || end_ - pos_ < *length) {
          ++damage_.cut;
          break;
        }
        if (type == kEndOfTrack) {
          e.kind = SmfKind::EndOfTrack;
          out_.push_back(e);
          return {};
        }
        if (type == kSetTempo) {
          const std::uint32_t tempo = *length == kTempoLength
                                          ? static_cast<std::uint32_t>(b_[pos_]) << 16 |
                                                static_cast<std::uint32_t>(b_[pos_ + 1]) << 8 | b_[pos_ + 2]
                                          : 0;
          if (tempo == 0) {
            ++damage_.badTempos;
          } else {
            e.kind = SmfKind::Tempo;
            e.tempo = tempo;
            out_.push_back(e);
          }
        } else {
          e.kind = SmfKind::Meta;
          e.first = type;
          out_.push_back(e);
        }
        pos_ += *length;
      } else {
        char text[80];
        std::snprintf(text, sizeof text, "the status byte 0x%02X, which a MIDI file does not define", status);
        return at(statusAt, text);
      }
    }
    ++damage_.noEnd;
    SmfEvent e;
    e.tick = tick;
    e.track = track_;
    e.kind = SmfKind::EndOfTrack;
    out_.push_back(e);
    return {};
  }

 private:
  // A variable-length number; none when cut off or longer than 4 bytes
  // (pos_ then past the fourth byte).
  std::optional<std::uint32_t> vlq() {
    std::uint32_t value = 0;
    for (int i = 0; i < kLongestDelta + 1; ++i) {
      if (pos_ >= end_) return std::nullopt;
      const std::uint8_t byte = b_[pos_++];
      if (i == kLongestDelta) return std::nullopt;
      value = value << 7 | (byte & 0x7Fu);
      if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
  }
  std::uint8_t data(std::uint8_t byte) {
    if (byte <= kLargestDataByte) return byte;
    ++damage_.clamped;
    return kLargestDataByte;
  }

  std::span<const std::uint8_t> b_;
  std::size_t pos_;
  std::size_t end_;
  std::uint32_t track_;
  std::vector<SmfEvent>& out_;
  Damage& damage_;
};

bool isPlay(const SmfEvent& e) { return e.kind == SmfKind::Channel && (e.status & 0xF0) == kNoteOn && e.second != 0; }
bool isRelease(const SmfEvent& e) {
  return e.kind == SmfKind::Channel &&
         ((e.status & 0xF0) == kNoteOff || ((e.status & 0xF0) == kNoteOn && e.second == 0));
}
std::size_t keyOf(const SmfEvent& e) { return static_cast<std::size_t>((e.status & 0x0F) * 128 + e.first); }

// Events of one time, in track order: a release goes before a play of the
// same channel and note from another track, so a re-struck note sounds.
// The first play of each note, and the first from another track than that,
// are kept across times, cleared where a time used them.
class ReleasesFirst {
 public:
  void order(std::vector<SmfEvent>& group) {
    ranks_.resize(group.size());
    bool moved = false;
    for (std::size_t i = 0; i < group.size(); ++i) {
      ranks_[i] = {2 * i + 1, i};
      const SmfEvent& e = group[i];
      const std::size_t key = keyOf(e);
      if (isPlay(e)) {
        Play& f = first_[key];
        if (f.pos == kNone) {
          f = Play{i, e.track};
          touched_.push_back(key);
        } else if (other_[key].pos == kNone && f.track != e.track) {
          other_[key] = Play{i, e.track};
        }
      } else if (isRelease(e)) {
        const Play& f = first_[key];
        const Play& o = other_[key];
        if (f.pos != kNone && f.track != e.track) {
          ranks_[i].first = 2 * f.pos;
          moved = true;
        } else if (o.pos != kNone) {
          ranks_[i].first = 2 * o.pos;
          moved = true;
        }
      }
    }
    for (std::size_t key : touched_) first_[key] = other_[key] = Play{};
    touched_.clear();
    if (!moved) return;
    std::stable_sort(ranks_.begin(), ranks_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    sorted_.clear();
    for (const auto& r : ranks_) sorted_.push_back(group[r.second]);
    group.swap(sorted_);
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  struct Play {
    std::size_t pos = kNone;
    std::uint32_t track = 0;
  };
  std::array<Play, 16 * 128> first_{};
  std::array<Play, 16 * 128> other_{};
  std::vector<std::size_t> touched_;
  std::vector<std::pair<std::size_t, std::size_t>> ranks_;
  std::vector<SmfEvent> sorted_;
};

void merge(std::vector<SmfEvent>& events) {
  // The tracks follow one another, each in time order: they are merged two
  // runs at a time (a file of one track has nothing to merge).
  const auto earlier = [](const SmfEvent& a, const SmfEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
  };
  std::vector<std::size_t> runs = {0};
  for (std::size_t i = 1; i < events.size(); ++i)
    if (events[i].track != events[i - 1].track) runs.push_back(i);
  runs.push_back(events.size());
  while (runs.size() > 2) {
    std::vector<std::size_t> merged = {0};
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
      const std::size_t end = r + 2 < runs.size() ? runs[r + 2] : runs[r + 1];
      if (r + 2 < runs.size()) {
        const auto at = [&](std::size_t i) { return events.begin() + static_cast<std::ptrdiff_t>(i); };
        std::inplace_merge(at(runs[r]), at(runs[r + 1]), at(end), earlier);
      }
      merged.push_back(end);
    }
    runs = std::move(merged);
  }
  ReleasesFirst releasesFirst;
  std::vector<SmfEvent> group;
  for (std::size_t i = 0; i < events.size();) {
    std::size_t j = i;
    bool several = false;
    while (j < events.size() && events[j].tick == events[i].tick) {
      several = several || events[j].track != events[i].track;
      ++j;
    }
    if (several) {
      group.assign(events.begin() + static_cast<std::ptrdiff_t>(i), events.begin() + static_cast<std::ptrdiff_t>(j));
      releasesFirst.order(group);
      std::copy(group.begin(), group.end(), events.begin() + static_cast<std::ptrdiff_t>(i));
    }
    i = j;
  }
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The SMF inside a RIFF RMID file: the `data` chunk, its chunks walked
// with their word padding.
std::optional<std::span<const std::uint8_t>> unwrapRiff(std::span<const std::uint8_t> bytes) {
  std::size_t pos = kRiffHead;
  while (pos + kChunkHead <= bytes.size()) {
    const std::size_t length = little32(bytes, pos + 4);
    const std::size_t body = pos + kChunkHead;
    if (magicAt(bytes, pos, kDataMagic)) return bytes.subspan(body, std::min(length, bytes.size() - body));
    pos = body + length + (length & 1);
  }
  return std::nullopt;
}

}  // namespace

SmfScore readSmf(std::span<const std::uint8_t> whole) {
  SmfScore score;
  if (whole.size() > kLargestMidiFile) {
    score.error = "the file is " + std::to_string(whole.size()) + " bytes, more than the 64 MiB a MIDI file is read to";
    return score;
  }
  std::span<const std::uint8_t> bytes = whole;
  if (magicAt(whole, 0, kRiffMagic) && magicAt(whole, 8, kRmidMagic)) {
    const auto inner = unwrapRiff(whole);
    if (!inner) {
      score.error = "a RIFF RMID file without a data chunk";
      return score;
    }
    bytes = *inner;
    score.notes.push_back("the MIDI file was unwrapped from its RIFF RMID chunk");
  }
  if (!magicAt(bytes, 0, kHeaderMagic) || bytes.size() < kChunkHead + kShortestHeader) {
    score.error = at(0, "no MThd header chunk");
    return score;
  }
  const std::size_t headerLength = big32(bytes, 4);
  if (headerLength < kShortestHeader) {
    score.error = at(4, "an MThd chunk of " + std::to_string(headerLength) + " bytes, shorter than 6");
    return score;
  }
  score.format = static_cast<std::uint16_t>(bytes[8] << 8 | bytes[9]);
  const std::uint32_t declared = static_cast<std::uint32_t>(bytes[10] << 8 | bytes[11]);
  score.division = static_cast<std::uint16_t>(bytes[12] << 8 | bytes[13]);
  if (headerLength > kShortestHeader)
    score.notes.push_back("the MThd chunk is " + std::to_string(headerLength) +
                          " bytes: the bytes past 6 were skipped");
  if ((score.division & 0x8000) == 0 && score.division == 0) {
    score.error = at(12, "a division of 0 ticks a quarter note");
    return score;
  }
  if ((score.division & 0x8000) != 0 && (score.division & 0xFF) == 0) {
    score.error = at(12, "an SMPTE division of 0 ticks a frame");
    return score;
  }

  Damage damage;
  std::uint32_t tracks = 0;
  std::uint64_t unknownChunks = 0;
  bool pastEnd = false;
  std::size_t pos = kChunkHead + std::min<std::size_t>(headerLength, bytes.size());
  if (kChunkHead + headerLength > bytes.size()) pos = bytes.size();
  const std::uint32_t wanted = score.format == 2 ? 1 : 0xFFFFFFFF;
  while (pos + kChunkHead <= bytes.size() && tracks < wanted) {
    const std::size_t length = big32(bytes, pos + 4);
    const std::size_t body = pos + kChunkHead;
    std::size_t end = body + length;
    if (length > bytes.size() - body) {
      end = bytes.size();
      pastEnd = true;
    }
    if (magicAt(bytes, pos, kTrackMagic)) {
      TrackReader reader(bytes, body, end, tracks, score.events, damage);
      std::string error = reader.read();
      if (!error.empty()) {
        score.error = std::move(error);
        score.events.clear();
        return score;
      }
      ++tracks;
    } else {
      ++unknownChunks;
    }
    pos = end;
  }
  if (tracks == 0) {
    score.error = at(pos, "no MTrk track chunk");
    return score;
  }
  merge(score.events);

  std::vector<std::string>& notes = score.notes;
  if (score.format == 2) notes.push_back("a MIDI file of format 2: only its first track was converted");
  if (score.format > 2) notes.push_back("a MIDI file of format " + std::to_string(score.format) + ", read as format 1");
  if (score.format == 0 && tracks > 1)
    notes.push_back("a MIDI file of format 0 with " + std::to_string(tracks) + " tracks: they were merged");
  if (score.format != 2 && tracks < declared)
    notes.push_back("the header says " + plural(declared, "track", "tracks") + ", the file holds " +
                    std::to_string(tracks));
  if (unknownChunks != 0)
    notes.push_back(plural(unknownChunks, "unknown chunk was", "unknown chunks were") + " skipped");
  if (pastEnd) notes.push_back("a chunk's length runs past the end of the file: what is there was read");
  if (damage.cut != 0)
    notes.push_back(plural(damage.cut, "track ends", "tracks end") + " inside an event, which was dropped");
  if (damage.noEnd != 0)
    notes.push_back(plural(damage.noEnd, "track has", "tracks have") + " no end-of-track event: " +
                    (damage.noEnd == 1 ? "it ends" : "each ends") + " after its last event");
  if (damage.badTempos != 0)
    notes.push_back(plural(damage.badTempos, "tempo event of 0 or of a wrong length was",
                           "tempo events of 0 or of a wrong length were") +
                    " ignored");
  if (damage.clamped != 0)
    notes.push_back(plural(damage.clamped, "data byte above 127 was", "data bytes above 127 were") + " set to 127");
  return score;
}

}  // namespace scorevue::midi
