// MIDI files as MUS scores: each hazard a MIDI file may hold and each rule
// of the conversion, as a hand-written file and the score written by hand
// from the rules; the errors; MUS -> MIDI -> MUS keeping what MIDI holds;
// and every score written passing scorecheck.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "midi/midi_to_mus.h"
#include "midi/mus_to_midi.h"
#include "score/event_decoder.h"
#include "score/score_header.h"
#include "support/case_file.h"
#include "support/midi_sinks.h"
#include "support/run_binary.h"
#include "support/smf_writer.h"

namespace scorevue::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes hex(const std::string& text) { return parseHexBytes(text); }

Bytes chunk(const std::string& magic, const Bytes& body) { return smfChunk(magic, body); }

Bytes word(std::size_t n) { return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)}; }

// The header, by the counts, and the events as hex.
Bytes mus(int primary, const std::vector<int>& instruments, const std::string& events) {
  const Bytes data = hex(events);
  Bytes out = {'M', 'U', 'S', 0x1A};
  for (std::size_t n : {data.size(), 16 + 2 * instruments.size(), static_cast<std::size_t>(primary), std::size_t{0},
                        instruments.size(), std::size_t{0}}) {
    const Bytes w = word(n);
    out.insert(out.end(), w.begin(), w.end());
  }
  for (int i : instruments) {
    const Bytes w = word(static_cast<std::size_t>(i));
    out.insert(out.end(), w.begin(), w.end());
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Format 0, one track, 70 ticks a quarter: at the default 500 000 us a
// quarter, one MIDI tick is one MUS tick at 140 a second.
const std::string kOne = "00 00 00 01 00 46";
// A note 60 at velocity 100 for 70 ticks, and the score it gives.
const std::string kNote = "00 90 3C 64  46 80 3C 40";
const std::string kEnd = " 00 FF 2F 00";
const Bytes kNoteScore = mus(1, {0}, "90 BC 64 46  00 3C  60");

struct Case {
  const char* name;
  Bytes midi;
  Bytes score;
  std::vector<std::string> notes;
};

std::vector<Case> cases() {
  const Bytes plain = smf(kOne, {kNote + kEnd});
  Bytes rmid = hex("\"RIFF\" 3A 00 00 00 \"RMID\" \"LIST\" 03 00 00 00 41 42 43 00 \"data\" 22 00 00 00");
  rmid.insert(rmid.end(), plain.begin(), plain.end());
  Bytes unknown = chunk("MThd", hex(kOne));
  for (const Bytes& c : {chunk("XFIH", hex("01 02 03")), chunk("MTrk", hex(kNote + kEnd))})
    unknown.insert(unknown.end(), c.begin(), c.end());
  return {
      {"a note", plain, kNoteScore, {}},
      // 96 ticks at 1 s a quarter (140 MUS ticks), then 96 at 0.5 s (70).
      {"a tempo map in another track",
       smf("00 01 00 02 00 60",
           {"00 FF 51 03 0F 42 40  60 FF 51 03 07 A1 20" + kEnd, "00 90 3C 64  81 40 80 3C 00" + kEnd}),
       mus(1, {0}, "90 BC 64 81 52  00 3C  60"),
       {}},
      // 25 frames of 40 ticks: 1000 ticks are a second; tempo plays no part.
      {"SMPTE 25 x 40",
       smf("00 00 00 01 E7 28", {"00 FF 51 03 0F 42 40  00 90 3C 64  87 68 80 3C 40" + kEnd}),
       mus(1, {0}, "90 BC 64 81 0C  00 3C  60"),
       {}},
      // 29.97 frames of 100 ticks: 2997 ticks are a second.
      {"SMPTE 29.97 x 100",
       smf("00 00 00 01 E3 64", {"00 90 3C 64  97 35 80 3C 40" + kEnd}),
       mus(1, {0}, "90 BC 64 81 0C  00 3C  60"),
       {}},
      // Sixteenths of 24 ticks at 96 a quarter are 17.5 MUS ticks each: the
      // times 0, 17.5, 35, 52.5, 70 round to 0, 18, 35, 53, 70, no drift.
      {"times rounded once from the exact total",
       smf("00 00 00 01 00 60", {"00 90 3C 64  18 80 3C 40  18 90 3C 64  18 80 3C 40  18 FF 2F 00"}),
       mus(1, {0}, "90 BC 64 12  80 3C 11  90 3C 12  80 3C 11  60"),
       {}},
      {"a first note after time zero",
       smf(kOne, {"46 90 3C 64  46 80 3C 40" + kEnd}),
       mus(1, {0}, "A0 80 46  90 BC 64 46  00 3C  60"),
       {}},
      // 28 000 ticks: three bytes of delay.
      {"a 200-second gap",
       smf(kOne, {"00 90 3C 64  81 DA 60 80 3C 40" + kEnd}),
       mus(1, {0}, "90 BC 64 81 DA 60  00 3C  60"),
       {}},
      // The release from track 1 goes before track 0's re-strike; the
      // re-strike has the channel's velocity, so no volume.
      {"a note re-struck across tracks",
       smf("00 01 00 02 00 46", {"00 90 3C 64  46 90 3C 64  46 80 3C 40" + kEnd, "46 80 3C 40" + kEnd}),
       mus(1, {0}, "90 BC 64 46  00 3C  90 3C 46  00 3C  60"),
       {}},
      {"running status after a text event",
       smf(kOne, {"00 90 3C 64  46 FF 01 02 68 69  00 3C 00" + kEnd}),
       kNoteScore,
       {"1 meta event was dropped"}},
      {"a RIFF RMID file", rmid, kNoteScore, {"the MIDI file was unwrapped from its RIFF RMID chunk"}},
      {"an unknown chunk", unknown, kNoteScore, {"1 unknown chunk was skipped"}},
      {"no end of track",
       smf(kOne, {kNote}),
       kNoteScore,
       {"1 track has no end-of-track event: it ends after its last event"}},
      {"a track length past the end",
       hex("\"MThd\" 00 00 00 06 " + kOne + " \"MTrk\" 00 00 01 00 " + kNote + kEnd),
       kNoteScore,
       {"a chunk's length runs past the end of the file: what is there was read"}},
      // Where a track's bytes stop inside an event, the event is dropped and
      // the track ends at the time read so far: after a delta time, later.
      {"a track cut inside a note",
       smf(kOne, {kNote + " 00 90 3C"}),
       kNoteScore,
       {"1 track ends inside an event, which was dropped",
        "1 track has no end-of-track event: it ends after its last event"}},
      {"a track cut inside a system-exclusive event",
       smf(kOne, {kNote + " 00 F0 05 7E 7F"}),
       kNoteScore,
       {"1 track ends inside an event, which was dropped",
        "1 track has no end-of-track event: it ends after its last event"}},
      {"a track cut inside a meta event",
       smf(kOne, {kNote + " 00 FF 01 05 68"}),
       kNoteScore,
       {"1 track ends inside an event, which was dropped",
        "1 track has no end-of-track event: it ends after its last event"}},
      {"a track cut inside a delta time",
       smf(kOne, {kNote + " 81"}),
       kNoteScore,
       {"1 track ends inside an event, which was dropped",
        "1 track has no end-of-track event: it ends after its last event"}},
      {"a track cut after a delta time",
       smf(kOne, {kNote + " 20"}),
       mus(1, {0}, "90 BC 64 46  80 3C 20  60"),
       {"1 track ends inside an event, which was dropped",
        "1 track has no end-of-track event: it ends after its last event"}},
      {"a track length past the end, cut inside an event",
       hex("\"MThd\" 00 00 00 06 " + kOne + " \"MTrk\" 00 00 01 00 " + kNote + " 00 B0 07"),
       kNoteScore,
       {"a chunk's length runs past the end of the file: what is there was read",
        "1 track ends inside an event, which was dropped",
        "1 track has no end-of-track event: it ends after its last event"}},
      // At time 70 track 2's release goes before track 0's re-strike, ahead
      // of track 1's program change, which keeps its place after the play.
      {"three tracks at one time",
       smf("00 01 00 03 00 46",
           {"00 90 3C 64  46 90 3C 64  46 80 3C 40" + kEnd, "46 C0 05" + kEnd, "46 80 3C 40" + kEnd}),
       mus(1, {0}, "90 BC 64 46  00 3C  10 3C  C0 00 05 46  00 3C  60"),
       {}},
      // Only the chunks that are there are read, whatever the header says.
      {"65535 tracks said, one there",
       smf("00 01 FF FF 00 46", {kNote + kEnd}),
       kNoteScore,
       {"the header says 65535 tracks, the file holds 1"}},
      {"65535 tracks, all but the first empty",
       [] {
         std::vector<std::string> tracks(65535, "");
         tracks[0] = kNote + kEnd;
         return smf("00 01 FF FF 00 46", tracks);
       }(),
       kNoteScore,
       {"65534 tracks have no end-of-track event: each ends after its last event"}},
      {"fewer tracks than the header says",
       smf("00 01 00 02 00 46", {kNote + kEnd}),
       kNoteScore,
       {"the header says 2 tracks, the file holds 1"}},
      {"a longer MThd",
       smf(kOne + " 00 00", {kNote + kEnd}),
       kNoteScore,
       {"the MThd chunk is 8 bytes: the bytes past 6 were skipped"}},
      {"tempos of 0 and of a wrong length",
       smf(kOne, {"00 FF 51 03 00 00 00  00 FF 51 02 0F 42 " + kNote + kEnd}),
       kNoteScore,
       {"2 tempo events of 0 or of a wrong length were ignored"}},
      {"a data byte above 127",
       smf(kOne, {"00 90 3C C8  46 80 3C 40" + kEnd}),
       mus(1, {0}, "90 BC 7F 46  00 3C  60"),
       {"1 data byte above 127 was set to 127"}},
      {"format 2",
       smf("00 02 00 02 00 46", {kNote + kEnd, "00 91 40 64  46 81 40 40" + kEnd}),
       kNoteScore,
       {"a MIDI file of format 2: only its first track was converted"}},
      // Program 29 and volume on MIDI 2; an RPN number, a pressure and a
      // sysex dropped; a centred bend; drum 36 on MIDI 9 (MUS 15, key 136);
      // MIDI 10 is MUS 9; all notes off; a play at the channel's velocity.
      {"channels, controllers and what MUS does not have",
       smf(kOne, {"00 C2 1D  00 B2 07 64  00 B2 65 00  00 E2 00 40  00 D2 10  00 F0 02 7E F7  00 99 24 50"
                  "  00 92 40 64  00 9A 30 64  00 B2 7B 00  46 92 41 64" +
                  kEnd}),
       mus(10, {0, 29, 136}, "42 00 1D  42 03 64  22 80  1F A4 50  12 C0 64  19 B0 64  B2 0B 46  12 41  60"),
       {"1 control change MUS does not have was dropped (control 101)", "1 aftertouch event was dropped",
        "1 system-exclusive event was dropped"}},
      // A new velocity carries a volume; MIDI 15 is MUS 14, bend 16383 is 255.
      {"volumes and the last channel",
       smf(kOne, {"00 9F 3C 64  00 EF 7F 7F  00 9F 3E 50  00 9F 40 50" + kEnd}),
       mus(15, {0}, "1E BC 64  2E FF  1E BE 50  1E 40  60"),
       {}},
  };
}

TEST(MidiToMus, FixturesGiveTheScoresWrittenByHand) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Bytes out;
    const MusConversion conversion = convertToMus(c.midi, {}, out);
    ASSERT_TRUE(conversion.converted) << conversion.error;
    EXPECT_EQ(out, c.score);
    EXPECT_EQ(conversion.notes, c.notes);
  }
}

TEST(MidiToMus, WhatCannotBeReadIsAnError) {
  struct Error {
    Bytes midi;
    std::string error;
  } errors[] = {
      {hex("\"MThx\" 00 00 00 06 " + kOne), "at offset 0x0: no MThd header chunk"},
      {smf(kOne, {"81 81 81 81 01 90 3C 64" + kEnd}), "at offset 0x16: a delta time longer than 4 bytes"},
      {smf(kOne, {"00 90 3C 64  00 F1 00" + kEnd}),
       "at offset 0x1B: the status byte 0xF1, which a MIDI file does not define"},
      {smf(kOne, {"00 FE" + kEnd}), "at offset 0x17: the status byte 0xFE, which a MIDI file does not define"},
      {smf(kOne, {"00 3C 64" + kEnd}), "at offset 0x17: a data byte with no status byte before it"},
      // Running status without a status in a later track: nothing is
      // converted, not even the first track's note.
      {smf("00 01 00 02 00 46", {kNote + kEnd, "00 3C 64" + kEnd}),
       "at offset 0x2B: a data byte with no status byte before it"},
      {smf("00 01 00 02 00 46", {kNote + kEnd, "00 90 3C 64  00 40 64  81 81 81 81 01 80 3C 40" + kEnd}),
       "at offset 0x31: a delta time longer than 4 bytes"},
  };
  for (const Error& e : errors) {
    SCOPED_TRACE(e.error);
    Bytes out = {1};
    const MusConversion conversion = convertToMus(e.midi, {}, out);
    EXPECT_FALSE(conversion.converted);
    EXPECT_EQ(conversion.error, e.error);
    EXPECT_TRUE(out.empty());
  }
}

// A bend with a pitch-bend range other than the wheel's two semitones
// plays narrower or wider than the MIDI file means: said once for each
// channel and range, as heard; damage to the file comes first, as damage;
// what is dropped last.
TEST(MidiToMus, ABendRangeMusDoesNotHaveIsSaidAsHeard) {
  const std::string range12 = "00 B0 65 00  00 B0 64 00  00 B0 06 0C";  // RPN 0 0: 12 semitones
  const std::string fullUp = "00 E0 7F 7F";
  const std::string dropped3 = "3 control changes MUS does not have were dropped (controls 101, 100 and 6)";
  const std::string narrower12 =
      "MIDI channel 0 bends with a pitch-bend range of 12 semitones (RPN 0); MUS bends 2 semitones at most, so its "
      "bends play narrower than written";
  using K = MusNoteKind;
  struct RangeCase {
    const char* name;
    std::string events;
    std::vector<std::string> notes;
    std::vector<MusNoteKind> kinds;
  } cases[] = {
      {"12 semitones, a full bend up",
       range12 + " " + fullUp + " " + kNote + kEnd,
       {narrower12, dropped3},
       {K::Heard, K::Dropped}},
      {"the range set after the bend plays no part",
       fullUp + " " + range12 + " " + kNote + kEnd,
       {dropped3},
       {K::Dropped}},
      {"a bend at the centre is no bend", range12 + " 00 E0 00 40 " + kNote + kEnd, {dropped3}, {K::Dropped}},
      {"2 semitones is the wheel's own",
       "00 B0 65 00  00 B0 64 00  00 B0 06 02 " + fullUp + " " + kNote + kEnd,
       {dropped3},
       {K::Dropped}},
      // Data entry for a non-registered parameter changes no range.
      {"a non-registered parameter",
       "00 B0 63 00  00 B0 62 00  00 B0 06 0C " + fullUp + " " + kNote + kEnd,
       {"3 control changes MUS does not have were dropped (controls 99, 98 and 6)"},
       {K::Dropped}},
      // 1 semitone and 50 cents on MIDI 3, by both data entries; twice, said once.
      {"a narrower range, in cents too",
       "00 B3 65 00  00 B3 64 00  00 B3 06 01  00 B3 26 32  00 E3 00 00  00 E3 7F 7F " + kNote + kEnd,
       {"MIDI channel 3 bends with a pitch-bend range of 1 semitone 50 cents (RPN 0); MUS bends 2 semitones at most, "
        "so its bends play wider than written",
        "4 control changes MUS does not have were dropped (controls 101, 100, 6 and 38)"},
       {K::Heard, K::Dropped}},
      // A track cut inside its last event: damage before what is heard.
      {"damage first",
       range12 + " " + fullUp + " " + kNote + " 00 90",
       {"1 track ends inside an event, which was dropped",
        "1 track has no end-of-track event: it ends after its last event", narrower12, dropped3},
       {K::Damage, K::Damage, K::Heard, K::Dropped}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    const MusConversion conversion = convertToMus(smf(kOne, {c.events}), {}, out);
    ASSERT_TRUE(conversion.converted) << conversion.error;
    EXPECT_EQ(conversion.notes, c.notes);
    EXPECT_EQ(conversion.kinds, c.kinds);
    EXPECT_EQ(conversion.midiFormat, 0);
  }
}

// 20 000 zero-time notes: a play with a volume (3 bytes), 19 999 without
// (2), 20 000 releases (2) and the end: 80 002 bytes.
TEST(MidiToMus, TooLongIsAnErrorUnlessAllowed) {
  std::string events = "00 90 3C 64  00 80 3C 40";
  for (int i = 1; i < 20000; ++i) events += " 00 90 3C 64 00 80 3C 40";
  const Bytes midi = smf(kOne, {events + kEnd});
  Bytes out;
  const MusConversion refused = convertToMus(midi, {}, out);
  EXPECT_FALSE(refused.converted);
  EXPECT_EQ(refused.error, "the score's event data is 80002 bytes, 14467 more than the 65535 a MUS header can give");
  MusSettings settings;
  settings.allowLong = true;
  const MusConversion allowed = convertToMus(midi, settings, out);
  ASSERT_TRUE(allowed.converted);
  EXPECT_EQ(allowed.notes, std::vector<std::string>{refused.error + ": its length is written as 65535"});
  EXPECT_EQ(out.size(), 16u + 2u + 80002u);
  EXPECT_EQ(out[4], 0xFF);
  EXPECT_EQ(out[5], 0xFF);
}

// What a MIDI file can hold of a score's events, in order: time, channel,
// type, note or number, volume or value.
struct Heard {
  std::uint64_t time;
  int channel;
  int type;
  int first;
  int second;
  bool operator==(const Heard&) const = default;
};

class Hearing : public EventConsumer {
 public:
  void event(const ScoreEvent& e) {
    if (ended) return;
    if (!e.dataCutOff()) take(e);
    if (!ended && !e.delay.cutOff) time += static_cast<std::uint32_t>(e.delay.value);
  }
  std::vector<Heard> heard;
  bool ended = false;
  std::uint64_t time = 0;

 private:
  void take(const ScoreEvent& e) {
    const int ch = e.channel();
    const auto add = [&](EventType type, int first, int second) {
      heard.push_back({time, ch, static_cast<int>(type), first, second});
    };
    switch (e.type()) {
      case EventType::ReleaseNote:
        if (e.first <= 127) add(EventType::ReleaseNote, e.first, 0);
        return;
      case EventType::PlayNote: {
        int& volume = volumes_[static_cast<std::size_t>(ch)];
        if (playHasVolume(e.first)) volume = std::min(e.second, 127);
        if (volume == 0)
          add(EventType::ReleaseNote, playedNote(e.first), 0);
        else
          add(EventType::PlayNote, playedNote(e.first), volume);
        return;
      }
      case EventType::PitchWheel: add(EventType::PitchWheel, e.first, 0); return;
      case EventType::SystemEvent:
        if (isSystemEvent(e.first)) add(EventType::SystemEvent, e.first, 0);
        return;
      case EventType::Controller:
        if (isController(e.first)) add(EventType::Controller, e.first, std::min(e.second, 127));
        return;
      case EventType::EndOfScore: ended = true; return;
      default: return;
    }
  }
  std::array<int, 16> volumes_ = {127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127};
};

std::optional<std::vector<Heard>> hear(const Bytes& score) {
  auto file = openerOf(score)();
  const std::optional<ScoreHeader> header = readScoreHeader(*file);
  if (!header) return std::nullopt;
  Hearing hearing;
  EventDecoder decoder(*file, header->scoreStart, DecodeUntil::EndOfFile);
  decoder.decode(hearing);
  return hearing.heard;
}

Bytes toMidi(const Bytes& score) {
  MemorySink sink(true);
  const MidiConversion conversion = convertToMidi(openerOf(score), {}, sink);
  return conversion.converted ? sink.bytes : Bytes{};
}

TEST(MidiToMus, CaseScoresComeBackThroughMidi) {
  std::size_t tried = 0;
  for (const char* folder : {CASES_DIR, CHECK_CASES_DIR}) {
    for (const std::filesystem::path& path : caseFilesUnder(folder)) {
      const CaseFile c = readCaseFile(path);
      if (!c.score) continue;
      const std::optional<std::vector<Heard>> before = hear(*c.score);
      if (!before) continue;
      SCOPED_TRACE(path.string());
      const Bytes midi = toMidi(*c.score);
      ASSERT_FALSE(midi.empty());
      Bytes first;
      const MusConversion back = convertToMus(midi, {}, first);
      if (!back.converted) {
        // Only a score too long for MUS, or one lasting past 2^31 ticks.
        EXPECT_TRUE(back.error.starts_with("the score")) << back.error;
        continue;
      }
      ++tried;
      std::vector<Heard> after = *hear(first);
      // A score whose first events MIDI cannot hold starts with a centred wheel.
      if (!after.empty() && after.front() == Heard{0, after.front().channel, 2, 128, 0} &&
          (before->empty() || before->front() != after.front()))
        after.erase(after.begin());
      EXPECT_EQ(after, *before);
      // A score written by the conversion comes back byte for byte.
      Bytes second;
      ASSERT_TRUE(convertToMus(toMidi(first), {}, second).converted);
      EXPECT_EQ(second, first);
    }
  }
  EXPECT_GT(tried, 20u);
}

TEST(MidiToMus, EveryScoreWrittenPassesScorecheck) {
  TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Bytes out;
    ASSERT_TRUE(convertToMus(c.midi, {}, out).converted);
    dir.write("out.mus", out);
    RunSetup setup;
    setup.workingDirectory = dir.path();
    const RunResult result = runBinary(scorecheckBinary(), {"out.mus"}, setup);
    EXPECT_EQ(result.err, "");
    // Only notes the MIDI file itself leaves sounding may be found.
    std::istringstream lines(result.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with("out.mus: 0 errors, ")) << line;
    while (std::getline(lines, line)) EXPECT_TRUE(line.ends_with("[hanging-note]")) << line;
    EXPECT_LE(result.status, 1);
  }
}

}  // namespace
}  // namespace scorevue::testing
