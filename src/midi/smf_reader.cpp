// Reading a MIDI file's chunks, checking its tracks, and merging them by
// time as they are read: a heap of the tracks by their next event's time,
// and the order of the events of one tick that several tracks share.
#include "midi/smf_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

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
constexpr const char* kUnreadable = "the file cannot be read";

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

bool isPlay(const SmfEvent& e) { return e.kind == SmfKind::Channel && (e.status & 0xF0) == kNoteOn && e.second != 0; }
bool isRelease(const SmfEvent& e) {
  return e.kind == SmfKind::Channel &&
         ((e.status & 0xF0) == kNoteOff || ((e.status & 0xF0) == kNoteOn && e.second == 0));
}
std::size_t keyOf(const SmfEvent& e) { return static_cast<std::size_t>((e.status & 0x0F) * 128 + e.first); }

// Events of one time, in track order: a release goes before a play of the
// same channel and note from another track, so a re-struck note sounds.
// The first play of each note, and the first from another track than that,
// are kept while the time is ordered, and cleared after. The group stays
// as it is: placeOf() says where each event in the order is in it.
class ReleasesFirst {
 public:
  void order(const std::vector<SmfEvent>& group) {
    ranks_.resize(group.size());
    bool moved = false;
    for (std::size_t i = 0; i < group.size(); ++i) {
      ranks_[i] = {static_cast<std::uint32_t>(2 * i + 1), static_cast<std::uint32_t>(i)};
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
          ranks_[i].first = static_cast<std::uint32_t>(2 * f.pos);
          moved = true;
        } else if (o.pos != kNone) {
          ranks_[i].first = static_cast<std::uint32_t>(2 * o.pos);
          moved = true;
        }
      }
    }
    for (std::size_t key : touched_) first_[key] = other_[key] = Play{};
    touched_.clear();
    if (!moved) return;
    std::stable_sort(ranks_.begin(), ranks_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // Where the group's event handed out `n`th is.
  std::size_t placeOf(std::size_t n) const { return ranks_[n].second; }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  struct Play {
    std::size_t pos = kNone;
    std::uint32_t track = 0;
  };
  std::array<Play, 16 * 128> first_{};
  std::array<Play, 16 * 128> other_{};
  std::vector<std::size_t> touched_;
  // Each event's rank and its place in the group; in the new order once sorted.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranks_;
};

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The SMF inside a RIFF RMID file: the `data` chunk, its chunks walked
// with their word padding.
std::optional<SmfBytes> unwrapRiff(const SmfBytes& bytes) {
  std::vector<std::uint8_t> buffer;
  std::size_t pos = kRiffHead;
  while (pos + kChunkHead <= bytes.size()) {
    const std::span<const std::uint8_t> head = bytes.get(pos, kChunkHead, buffer);
    if (head.size() < kChunkHead) return std::nullopt;
    const std::size_t length = little32(head, 4);
    const std::size_t body = pos + kChunkHead;
    if (magicAt(head, 0, kDataMagic)) return bytes.range(body, std::min(length, bytes.size() - body));
    pos = body + length + (length & 1);
  }
  return std::nullopt;
}

// What the tracks told of their damage, in notes.
void damageNotes(const TrackDamage& damage, std::vector<std::string>& notes) {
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
}

// How many bytes each track's window holds while all are read side by
// side: together about 2 MiB, each 64 KiB at most.
constexpr std::size_t kAllWindows = 2u << 20;
std::size_t windowFor(std::size_t tracks) {
  return std::min(kLargestTrackWindow, kAllWindows / std::max<std::size_t>(tracks, 1));
}

}  // namespace

// The tracks' cursors, each holding its next event, and a binary heap of
// the tracks that have one, earliest first (by time, then by track).
class SmfReader::Merge {
 public:
  Merge(const SmfBytes& bytes, const std::vector<TrackCursor>& cursors)
      : bytes_(bytes), cursors_(cursors), heads_(cursors_.size()) {
    for (TrackCursor& c : cursors_) c.setWindowSize(windowFor(cursors_.size()));
    if (cursors_.size() == 1) return;
    heap_.reserve(cursors_.size());
    for (std::uint32_t t = 0; t < cursors_.size(); ++t)
      if (advance(t)) heap_.push_back(t);
    std::make_heap(heap_.begin(), heap_.end(), later());
  }

  // What the tracks read so far told of their damage, and the first error.
  TrackDamage& damage() { return damage_; }
  const std::string& error() const { return firstError_; }
  // The one track's cursor, which its reader may read from itself (telling
  // its error in lastError()); null for several tracks.
  TrackCursor* single() { return cursors_.size() == 1 ? &cursors_.front() : nullptr; }
  std::string& lastError() { return error_; }

  bool next(SmfEvent& e) {
    // One track is read as it is: nothing to merge.
    if (cursors_.size() == 1) return advanceInto(0, e);
    if (groupAt_ < group_.size()) {
      e = group_[releasesFirst_.placeOf(groupAt_++)];
      return true;
    }
    if (heap_.empty()) return false;
    const std::uint64_t tick = heads_[heap_.front()].tick;
    // Where no other track has an event at this time, nothing can move.
    if (!sharedTick(tick)) {
      take(e);
      return true;
    }
    group_.clear();
    groupAt_ = 0;
    SmfEvent taken;
    while (!heap_.empty() && heads_[heap_.front()].tick == tick) {
      take(taken);
      group_.push_back(taken);
    }
    releasesFirst_.order(group_);
    e = group_[releasesFirst_.placeOf(groupAt_++)];
    return true;
  }

 private:
  // Orders the heap: whether track a's next event comes after track b's.
  struct Later {
    const std::vector<SmfEvent>* heads;
    bool operator()(std::uint32_t a, std::uint32_t b) const {
      const std::uint64_t ta = (*heads)[a].tick;
      const std::uint64_t tb = (*heads)[b].tick;
      return ta != tb ? ta > tb : a > b;
    }
  };
  Later later() const { return Later{&heads_}; }
  // The track's next event into its head; false at its end. The tracks
  // were read through once already: no error is met again.
  bool advance(std::uint32_t track) { return advanceInto(track, heads_[track]); }
  bool advanceInto(std::uint32_t track, SmfEvent& e) {
    if (cursors_[track].next(bytes_, e, damage_, error_)) return true;
    // A track stops at its error; the first track's in the file counts.
    if (!error_.empty() && (firstError_.empty() || track < errorTrack_)) {
      firstError_ = std::move(error_);
      errorTrack_ = track;
    }
    error_.clear();
    return false;
  }
  // Whether a track other than the earliest has its next event at `tick`:
  // if one has, the second in the heap's order is a child of its top.
  bool sharedTick(std::uint64_t tick) const {
    return (heap_.size() > 1 && heads_[heap_[1]].tick == tick) || (heap_.size() > 2 && heads_[heap_[2]].tick == tick);
  }
  // The earliest event out; its track's next takes its place in the heap.
  void take(SmfEvent& e) {
    const std::uint32_t track = heap_.front();
    e = heads_[track];
    if (advance(track)) {
      siftDown();
    } else {
      std::pop_heap(heap_.begin(), heap_.end(), later());
      heap_.pop_back();
    }
  }
  // The top, whose time has grown, moved down to its place.
  void siftDown() {
    const auto after = later();
    const std::size_t size = heap_.size();
    std::size_t at = 0;
    const std::uint32_t moving = heap_[0];
    while (true) {
      std::size_t child = 2 * at + 1;
      if (child >= size) break;
      if (child + 1 < size && after(heap_[child], heap_[child + 1])) ++child;
      if (!after(moving, heap_[child])) break;
      heap_[at] = heap_[child];
      at = child;
    }
    heap_[at] = moving;
  }

  const SmfBytes& bytes_;
  std::vector<TrackCursor> cursors_;
  std::vector<SmfEvent> heads_;
  std::vector<std::uint32_t> heap_;
  TrackDamage damage_;
  std::string error_;
  std::string firstError_;  // the error of the first track in the file that has one
  std::uint32_t errorTrack_ = 0;
  std::vector<SmfEvent> group_;
  std::size_t groupAt_ = 0;
  ReleasesFirst releasesFirst_;
};

SmfReader::~SmfReader() = default;

bool SmfReader::nextMerged(SmfEvent& e) {
  if (!merge_) return false;
  if (merge_->next(e)) return true;
  if (!checked_) settle();
  return false;
}

// At the end of the first reading of tracks not read before: their damage
// told, or the first error.
void SmfReader::settle() {
  checked_ = true;
  if (!merge_->error().empty()) {
    score_.error = merge_->error();
    score_.damage.clear();
    score_.notes.clear();
  } else if (bytes_->failed()) {
    score_.error = kUnreadable;
    score_.damage.clear();
    score_.notes.clear();
  } else {
    damageNotes(merge_->damage(), score_.damage);
  }
}

void SmfReader::rewind() {
  if (merge_) {
    if (!checked_) settle();
    newMerge();
  }
}

void SmfReader::newMerge() {
  // The reading before lets go of its windows and groups first.
  merge_.reset();
  merge_ = std::make_unique<Merge>(*bytes_, starts_);
  one_ = merge_->single();
  oneDamage_ = &merge_->damage();
  oneError_ = &merge_->lastError();
}

SmfReader::SmfReader(const SmfBytes& whole, TrackChecks checks) : checked_(checks == TrackChecks::First) {
  SmfScore& score = score_;
  if (whole.size() > kLargestMidiFile) {
    score.error = "the file is " + std::to_string(whole.size()) + " bytes, more than the 64 MiB a MIDI file is read to";
    return;
  }
  std::vector<std::uint8_t> buffer;
  const std::span<const std::uint8_t> first = whole.get(0, kRiffHead, buffer);
  SmfBytes bytes = whole;
  if (magicAt(first, 0, kRiffMagic) && magicAt(first, 8, kRmidMagic)) {
    const auto inner = unwrapRiff(whole);
    if (whole.failed()) {
      score.error = kUnreadable;
      return;
    }
    if (!inner) {
      score.error = "a RIFF RMID file without a data chunk";
      return;
    }
    bytes = *inner;
    score.notes.push_back("the MIDI file was unwrapped from its RIFF RMID chunk");
  }
  const std::span<const std::uint8_t> header = bytes.get(0, kChunkHead + kShortestHeader, buffer);
  if (bytes.failed()) {
    score.error = kUnreadable;
    return;
  }
  if (!magicAt(header, 0, kHeaderMagic) || header.size() < kChunkHead + kShortestHeader) {
    score.error = atOffset(0, "no MThd header chunk");
    return;
  }
  const std::size_t headerLength = big32(header, 4);
  if (headerLength < kShortestHeader) {
    score.error = atOffset(4, "an MThd chunk of " + std::to_string(headerLength) + " bytes, shorter than 6");
    return;
  }
  score.format = static_cast<std::uint16_t>(header[8] << 8 | header[9]);
  const std::uint32_t declared = static_cast<std::uint32_t>(header[10] << 8 | header[11]);
  score.division = static_cast<std::uint16_t>(header[12] << 8 | header[13]);
  if (headerLength > kShortestHeader)
    score.notes.push_back("the MThd chunk is " + std::to_string(headerLength) +
                          " bytes: the bytes past 6 were skipped");
  if ((score.division & 0x8000) == 0 && score.division == 0) {
    score.error = atOffset(12, "a division of 0 ticks a quarter note");
    return;
  }
  if ((score.division & 0x8000) != 0 && (score.division & 0xFF) == 0) {
    score.error = atOffset(12, "an SMPTE division of 0 ticks a frame");
    return;
  }

  // The chunks, each track read through once for its error and damage
  // (or later, while the tracks are merged); a cursor is made only for a
  // track whose chunk is there, whatever the header's count.
  TrackDamage damage;
  std::vector<TrackCursor> cursors;
  std::uint64_t unknownChunks = 0;
  bool pastEnd = false;
  std::size_t pos = kChunkHead + std::min<std::size_t>(headerLength, bytes.size());
  if (kChunkHead + headerLength > bytes.size()) pos = bytes.size();
  const std::uint32_t wanted = score.format == 2 ? 1 : 0xFFFFFFFF;
  while (pos + kChunkHead <= bytes.size() && cursors.size() < wanted) {
    const std::span<const std::uint8_t> head = bytes.get(pos, kChunkHead, buffer);
    if (head.size() < kChunkHead) break;
    const std::size_t length = big32(head, 4);
    const std::size_t body = pos + kChunkHead;
    std::size_t end = body + length;
    if (length > bytes.size() - body) {
      end = bytes.size();
      pastEnd = true;
    }
    if (magicAt(head, 0, kTrackMagic)) {
      const TrackCursor start(body, end, static_cast<std::uint32_t>(cursors.size()));
      if (checked_) {
        TrackCursor check = start;
        SmfEvent e;
        std::string error;
        while (check.next(bytes, e, damage, error)) {
        }
        if (!error.empty()) {
          score.error = std::move(error);
          return;
        }
      }
      cursors.push_back(start);
    } else {
      ++unknownChunks;
    }
    pos = end;
  }
  if (bytes.failed()) {
    score.error = kUnreadable;
    return;
  }
  const std::size_t tracks = cursors.size();
  if (tracks == 0) {
    score.error = atOffset(pos, "no MTrk track chunk");
    return;
  }
  bytes_ = bytes;
  starts_ = std::move(cursors);
  newMerge();

  std::vector<std::string>& notes = score.notes;
  if (score.format == 2) notes.push_back("a MIDI file of format 2: only its first track was converted");
  if (score.format > 2) notes.push_back("a MIDI file of format " + std::to_string(score.format) + ", read as format 1");
  if (score.format == 0 && tracks > 1)
    notes.push_back("a MIDI file of format 0 with " + std::to_string(tracks) + " tracks: they were merged");
  if (unknownChunks != 0)
    notes.push_back(plural(unknownChunks, "unknown chunk was", "unknown chunks were") + " skipped");
  std::vector<std::string>& damaged = score.damage;
  if (score.format != 2 && tracks < declared)
    damaged.push_back("the header says " + plural(declared, "track", "tracks") + ", the file holds " +
                      std::to_string(tracks));
  if (pastEnd) damaged.push_back("a chunk's length runs past the end of the file: what is there was read");
  if (checked_) damageNotes(damage, damaged);
}

}  // namespace scorevue::midi
