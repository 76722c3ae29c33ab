// A Standard MIDI File read from memory as its timed events, the tracks
// merged by time while they are read, with the tempo map among them. What
// a damaged file still lets be read is read, with a note; only what cannot
// be read at all fails. What is kept grows with the tracks, not with their
// events: one cursor a track over the caller's bytes (with a window of them
// where they are read by offset), and the events of one tick while several
// tracks share it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midi/smf_bytes.h"
#include "midi/smf_track.h"

namespace scorevue::midi {

struct SmfScore {
  std::string error;  // not empty: nothing could be read ("at offset 0x1A: ...")
  std::uint16_t format = 0;
  std::uint16_t division = 0;  // as written: bit 15 set for SMPTE time
  // What the file's own damage cost: tracks cut off or without their end,
  // events that could not be read as written. One line each.
  std::vector<std::string> damage;
  std::vector<std::string> notes;  // what else was left out or read its own way
};

// The largest file read.
inline constexpr std::size_t kLargestMidiFile = 64u << 20;

// When the tracks are checked for their errors and damage: in a reading of
// their own before the first event, or while their events are first read.
enum class TrackChecks { First, WhileReading };

class SmfReader {
 public:
  // Reads the chunks and (with TrackChecks::First) checks every track
  // through once, keeping no event, so that the score's error and notes
  // are known before the first event. With TrackChecks::WhileReading the
  // error of a track and the notes of its damage are known only once
  // next() has returned false the first time (the events read before may
  // be of a file that has an error). Bytes in memory must outlive the
  // reader.
  explicit SmfReader(const SmfBytes& bytes, TrackChecks checks = TrackChecks::First);
  explicit SmfReader(std::span<const std::uint8_t> bytes, TrackChecks checks = TrackChecks::First)
      : SmfReader(SmfBytes(bytes), checks) {}
  ~SmfReader();
  SmfReader(const SmfReader&) = delete;
  SmfReader& operator=(const SmfReader&) = delete;

  const SmfScore& score() const { return score_; }
  // The next event of every track's, merged by time: ties in track order,
  // except that a release goes before a play of the same channel and note
  // from an earlier track, so that a re-struck note sounds. False at the
  // end, and at once when the score has an error.
  bool next(SmfEvent& e) {
    // A file of one track is read straight from its cursor.
    if (one_ != nullptr && one_->next(*bytes_, e, *oneDamage_, *oneError_)) return true;
    return nextMerged(e);
  }
  // Back before the first event, to read the merged events again (the
  // tracks are checked by then).
  void rewind();
  // Whether the bytes could not all be read (by offset) since the start;
  // the events read may then end too soon.
  bool readFailed() const { return bytes_ && bytes_->failed(); }

 private:
  class Merge;
  SmfScore score_;
  std::optional<SmfBytes> bytes_;    // the SMF itself (inside its RIFF chunk)
  std::vector<TrackCursor> starts_;  // each track's cursor at its start
  std::unique_ptr<Merge> merge_;
  bool checked_;  // the tracks' errors and damage are in score_
  // The cursor of a file's one track, and where it tells of its damage and error.
  TrackCursor* one_ = nullptr;
  TrackDamage* oneDamage_ = nullptr;
  std::string* oneError_ = nullptr;

  bool nextMerged(SmfEvent& e);
  void newMerge();
  void settle();
};

}  // namespace scorevue::midi
