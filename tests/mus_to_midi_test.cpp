// The MUS-to-MIDI conversion, one rule a case: hand-made scores, the MIDI
// bytes each must give and the notes, written out by hand from the rules;
// every file made is read back by midicsv, whose events must be the ones
// expected. Each case is converted into a sink that patches the track's
// length and into one that cannot (the score then read twice), in whole
// blocks and in blocks of one byte: the bytes must be the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "midi/midi_timing.h"
#include "midi/mus_to_midi.h"
#include "support/case_file.h"
#include "support/midi_sinks.h"

namespace scorevue::testing {
namespace {

// One row drives both parameterised tests, and the expected result is given twice, as raw track
// bytes and as midicsv text. Rows are aggregates filled in order, so a row that sets a late field
// must also write the ones before it: Rate70 gives -1 and nullptr just to reach the rate.
struct Case {
  // Becomes the test's name suffix and part of a temporary file name inside a quoted shell
  // command, so it must be unique and hold only letters, digits and underscores.
  const char* name;
  // Hex text for parseHexBytes. With a head of its own, a row's events are simply the bytes that
  // follow it: in ScoreStartInTheList the head is 18 bytes long, so these two bytes are also the
  // list's second entry.
  const char* events;              // the score's event bytes, after a header of no instruments
  // Holds delta times and uses running status, so "05 3E 50" after a 90 event is a second note-on
  // 5 ticks later. The end-of-track event belongs here too, since expectedFile adds none.
  const char* track;               // the track after the name and the tempo
  // Times here are absolute where the track has deltas: deltas 0, 5, 0, 0 and 3 read as 0, 5, 5, 5
  // and 8.
  std::vector<std::string> csv;    // midicsv's lines of that part of the track
  // Compared as a whole vector, so the order of the notes is part of the expectation, and an empty
  // list means that the conversion must say nothing.
  std::vector<std::string> notes;  // the conversion's notes
  // EventsAfterTheEnd needs 7 although it has 12 event bytes: the length counts up to and
  // including the end-of-score byte E0, without that event's delay or what follows. Ignored when
  // head is set.
  int scoreLength = -1;            // the header's; -1: the count of event bytes
  const char* head = nullptr;      // the whole head (header and list) instead
  // The three defaults belong together, since ticks per second are division * 1000000 / tempo: 70
  // * 1000000 / 500000 = 140. A row with another rate must give the division and tempo that fit
  // it.
  std::uint32_t rate = 140;
  int division = 70;
  std::uint32_t tempo = 500000;
};

// The table is a local static, built on the first call and shared from then on, so it exists
// whenever googletest asks for the parameters, whatever the order of static initialisation.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"PlayWithAndWithoutVolumeAndRelease",
       "90 BC 50 05  10 3E  00 3C  80 3E 03  60",
       "00 90 3C 50  05 3E 50  00 80 3C 40  00 3E 40  03 FF 2F 00",
       {"1, 0, Note_on_c, 0, 60, 80", "1, 5, Note_on_c, 0, 62, 80", "1, 5, Note_off_c, 0, 60, 64",
        "1, 5, Note_off_c, 0, 62, 64", "1, 8, End_track"},
       {}},
      {"FirstPlayWithoutVolumeIs127",
       "11 3C  01 3C  60",
       "00 91 3C 7F  00 81 3C 40  00 FF 2F 00",
       {"1, 0, Note_on_c, 1, 60, 127", "1, 0, Note_off_c, 1, 60, 64", "1, 0, End_track"},
       {}},
      {"PlayOfVolumeZero",
       "10 BC 00  60",
       "00 90 3C 00  00 FF 2F 00",
       {"1, 0, Note_on_c, 0, 60, 0", "1, 0, End_track"},
       {}},
      {"VolumeAbove127IsClampedAndKept",
       "10 BC C8  10 3E  00 3C  00 3E  60",
       "00 90 3C 7F  00 3E 7F  00 80 3C 40  00 3E 40  00 FF 2F 00",
       {"1, 0, Note_on_c, 0, 60, 127", "1, 0, Note_on_c, 0, 62, 127", "1, 0, Note_off_c, 0, 60, 64",
        "1, 0, Note_off_c, 0, 62, 64", "1, 0, End_track"},
       {"1 volume above 127 was set to 127"}},
      {"ReleaseAbove127IsDropped",
       "80 C0 07  60",
       "07 FF 2F 00",
       {"1, 7, End_track"},
       {"1 release of a note number above 127 was dropped"}},
      {"PitchWheel",
       "20 00  20 80  20 FF  60",
       "00 E0 00 00  00 00 40  00 40 7F  00 FF 2F 00",
       {"1, 0, Pitch_bend_c, 0, 0", "1, 0, Pitch_bend_c, 0, 8192", "1, 0, Pitch_bend_c, 0, 16320", "1, 0, End_track"},
       {}},
      {"Controllers0To9",
       "42 00 1E  42 01 02  42 02 03  42 03 04  42 04 05  42 05 06  42 06 07  42 07 08  42 08 09  42 09 0A  60",
       "00 C2 1E  00 B2 00 02  00 01 03  00 07 04  00 0A 05  00 0B 06  00 5B 07  00 5D 08  00 40 09  00 43 0A"
       "  00 FF 2F 00",
       {"1, 0, Program_c, 2, 30", "1, 0, Control_c, 2, 0, 2", "1, 0, Control_c, 2, 1, 3", "1, 0, Control_c, 2, 7, 4",
        "1, 0, Control_c, 2, 10, 5", "1, 0, Control_c, 2, 11, 6", "1, 0, Control_c, 2, 91, 7",
        "1, 0, Control_c, 2, 93, 8", "1, 0, Control_c, 2, 64, 9", "1, 0, Control_c, 2, 67, 10", "1, 0, End_track"},
       {}},
      {"ControllerValueAbove127IsClamped",
       "43 07 FF  43 00 C8  60",
       "00 B3 5D 7F  00 C3 7F  00 FF 2F 00",
       {"1, 0, Control_c, 3, 93, 127", "1, 0, Program_c, 3, 127", "1, 0, End_track"},
       {"2 controller values above 127 were set to 127"}},
      {"UnknownControllersAreDropped",
       "40 0C 05  C0 0C 06 02  40 C8 01  60",
       "02 FF 2F 00",
       {"1, 2, End_track"},
       {"3 controller events with numbers MUS does not define were dropped (controllers 12 and 200)"}},
      {"SystemEvents10To14OnPercussion",
       "3F 0A  3F 0B  3F 0C  3F 0D  3F 0E  60",
       "00 B9 78 00  00 7B 00  00 7E 00  00 7F 00  00 79 00  00 FF 2F 00",
       {"1, 0, Control_c, 9, 120, 0", "1, 0, Control_c, 9, 123, 0", "1, 0, Control_c, 9, 126, 0",
        "1, 0, Control_c, 9, 127, 0", "1, 0, Control_c, 9, 121, 0", "1, 0, End_track"},
       {}},
      {"SystemEvent15IsDropped",
       "30 0F  60",
       "00 FF 2F 00",
       {"1, 0, End_track"},
       {"1 system event with a number MUS does not define was dropped (system event 15)"}},
      {"Types5And7AreDropped",
       "50 00  D0 01 02  70 05  60",
       "02 FF 2F 00",
       {"1, 2, End_track"},
       {"2 events of type 5 were dropped", "1 event of type 7 was dropped"}},
      {"Channels",
       "18 BC 40  19 BC 40  1E BC 40  1F BC 40  08 3C  09 3C  0E 3C  0F 3C  60",
       "00 98 3C 40  00 9A 3C 40  00 9F 3C 40  00 99 3C 40  00 88 3C 40  00 8A 3C 40  00 8F 3C 40  00 89 3C 40"
       "  00 FF 2F 00",
       {"1, 0, Note_on_c, 8, 60, 64", "1, 0, Note_on_c, 10, 60, 64", "1, 0, Note_on_c, 15, 60, 64",
        "1, 0, Note_on_c, 9, 60, 64", "1, 0, Note_off_c, 8, 60, 64", "1, 0, Note_off_c, 10, 60, 64",
        "1, 0, Note_off_c, 15, 60, 64", "1, 0, Note_off_c, 9, 60, 64", "1, 0, End_track"},
       {}},
      // 0x0FFFFFFF + 5 ticks: a marker at the longest delta, then 5; the
      // marker ends running status.
      {"LongDelayOverAMarker",
       "90 BC 40 81 80 80 80 04  10 3E  00 3C  00 3E  60",
       "00 90 3C 40  FF FF FF 7F FF 06 00  05 90 3E 40  00 80 3C 40  00 3E 40  00 FF 2F 00",
       {"1, 0, Note_on_c, 0, 60, 64", "1, 268435455, Marker_t, \"\"", "1, 268435460, Note_on_c, 0, 62, 64",
        "1, 268435460, Note_off_c, 0, 60, 64", "1, 268435460, Note_off_c, 0, 62, 64", "1, 268435460, End_track"},
       {}},
      // 0xFFFFFFFF ticks, an unsigned count: 16 markers and 15 more.
      {"LongestDelay",
       "A0 80 8F FF FF FF 7F  60",
       "00 E0 00 40  (FF FF FF 7F FF 06 00)*16  0F FF 2F 00",
       {"1, 0, Pitch_bend_c, 0, 8192", "1, 268435455, Marker_t, \"\"", "1, 536870910, Marker_t, \"\"",
        "1, 805306365, Marker_t, \"\"", "1, 1073741820, Marker_t, \"\"", "1, 1342177275, Marker_t, \"\"",
        "1, 1610612730, Marker_t, \"\"", "1, 1879048185, Marker_t, \"\"", "1, 2147483640, Marker_t, \"\"",
        "1, 2415919095, Marker_t, \"\"", "1, 2684354550, Marker_t, \"\"", "1, 2952790005, Marker_t, \"\"",
        "1, 3221225460, Marker_t, \"\"", "1, 3489660915, Marker_t, \"\"", "1, 3758096370, Marker_t, \"\"",
        "1, 4026531825, Marker_t, \"\"", "1, 4294967280, Marker_t, \"\"", "1, 4294967295, End_track"},
       {}},
      // The end of score's own delay is not waited for.
      {"EventsAfterTheEnd",
       "90 BC 40 03  00 3C  E0 05  10 3E  00 3E",
       "00 90 3C 40  03 80 3C 40  00 FF 2F 00",
       {"1, 0, Note_on_c, 0, 60, 64", "1, 3, Note_off_c, 0, 60, 64", "1, 3, End_track"},
       {"2 events after the end of the score were not converted"},
       7},
      {"NoEndOfScore",
       "90 BC 40 04  80 3C 02",
       "00 90 3C 40  04 80 3C 40  02 FF 2F 00",
       {"1, 0, Note_on_c, 0, 60, 64", "1, 4, Note_off_c, 0, 60, 64", "1, 6, End_track"},
       {"the score has no end-of-score event: the track ends after the last whole event"}},
      {"CutOffEvent",
       "90 BC 40 04  40 07",
       "00 90 3C 40  04 FF 2F 00",
       {"1, 0, Note_on_c, 0, 60, 64", "1, 4, End_track"},
       {"the last event is cut off by the end of the file and was dropped",
        "the score has no end-of-score event: the track ends after the last whole event",
        "note 60 on channel 0 is never released"}},
      {"CutOffDelay",
       "90 BC 40 84",
       "00 90 3C 40  00 FF 2F 00",
       {"1, 0, Note_on_c, 0, 60, 64", "1, 0, End_track"},
       {"the last event's delay is cut off by the end of the file and was left out",
        "the score has no end-of-score event: the track ends after the last whole event",
        "note 60 on channel 0 is never released"}},
      {"HangingNotes",
       "13 3C 13 3D 13 3E 13 3F 13 40 13 41 13 42 13 43 13 44 13 45 13 46 13 47  60",
       "00 93 3C 7F  00 3D 7F  00 3E 7F  00 3F 7F  00 40 7F  00 41 7F  00 42 7F  00 43 7F  00 44 7F  00 45 7F"
       "  00 46 7F  00 47 7F  00 FF 2F 00",
       {"1, 0, Note_on_c, 3, 60, 127", "1, 0, Note_on_c, 3, 61, 127", "1, 0, Note_on_c, 3, 62, 127",
        "1, 0, Note_on_c, 3, 63, 127", "1, 0, Note_on_c, 3, 64, 127", "1, 0, Note_on_c, 3, 65, 127",
        "1, 0, Note_on_c, 3, 66, 127", "1, 0, Note_on_c, 3, 67, 127", "1, 0, Note_on_c, 3, 68, 127",
        "1, 0, Note_on_c, 3, 69, 127", "1, 0, Note_on_c, 3, 70, 127", "1, 0, Note_on_c, 3, 71, 127", "1, 0, End_track"},
       {"note 60 on channel 3 is never released", "note 61 on channel 3 is never released",
        "note 62 on channel 3 is never released", "note 63 on channel 3 is never released",
        "note 64 on channel 3 is never released", "note 65 on channel 3 is never released",
        "note 66 on channel 3 is never released", "note 67 on channel 3 is never released",
        "note 68 on channel 3 is never released", "note 69 on channel 3 is never released",
        "2 more notes are never released"}},
      {"ScoreLengthDisagrees",
       "60",
       "00 FF 2F 00",
       {"1, 0, End_track"},
       {"the header's score length is 1000, the score holds 1 byte"},
       1000},
      // The list's second entry is the end of score and a release after it.
      {"ScoreStartInTheList",
       "60 00",
       "00 FF 2F 00",
       {"1, 0, End_track"},
       {"the score start 18 lies inside the instrument list, which ends at 20",
        "1 event after the end of the score was not converted"},
       -1,
       "\"MUS\" 1A  01 00  12 00  01 00  00 00  02 00  00 00  1E 00"},
      {"ScoreStartPastTheEnd",
       "",
       "00 FF 2F 00",
       {"1, 0, End_track"},
       {"the score start 40 lies at or past the end of the file (16 bytes): the track has no events"},
       -1,
       "\"MUS\" 1A  00 00  28 00  00 00  00 00  00 00  00 00"},
      {"Rate70", "60", "00 FF 2F 00", {"1, 0, End_track"}, {}, -1, nullptr, 70, 35, 500000},
      {"Rate7", "60", "00 FF 2F 00", {"1, 0, End_track"}, {}, -1, nullptr, 7, 7, 1000000},
      {"InexactRate",
       "60",
       "00 FF 2F 00",
       {"1, 0, End_track"},
       {"the tick rate 65521 cannot be given exactly: 65520.999994 ticks a second"},
       -1,
       nullptr,
       65521,
       30837,
       470643},
  };
  return table;
}

// Found by googletest through argument-dependent lookup, so it must stay in the namespace of Case.
// A failing row is then shown by its name rather than as a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Builds the input score from a row: either the row's own head or a 16-byte header made here, then
// the event bytes.
std::vector<std::uint8_t> scoreOf(const Case& c) {
  std::vector<std::uint8_t> score;
  const std::vector<std::uint8_t> events = parseHexBytes(c.events);
  if (c.head) {
    // The head is taken as it is, with no field corrected, which lets a row give a score start
    // that is inside the list or past the end.
    score = parseHexBytes(c.head);
  } else {
    // Any value from 0 up is used as given, even when it disagrees with the events; only a
    // negative one asks for the true count.
    const auto length = static_cast<unsigned>(c.scoreLength >= 0 ? c.scoreLength : static_cast<int>(events.size()));
    // Words are low byte first, so a length of 1000 (0x03E8) is written E8 03. The score start is
    // 16, directly after this header, because the instrument count is 0; adding instruments would
    // mean moving the start too.
    score = {'M',
             'U',
             'S',
             0x1A,
             static_cast<std::uint8_t>(length),
             static_cast<std::uint8_t>(length >> 8),
             16,
             0,
             1,
             0,
             0,
             0,
             0,
             0,
             0,
             0};
  }
  score.insert(score.end(), events.begin(), events.end());
  return score;
}

// Must agree with the length byte 1 and the 't' in expectedFile and with the Title_t line in
// ReadsBackInMidicsv; a change here means changing all three.
constexpr const char* kName = "t";

// Puts the whole expected MIDI file together by hand, without calling the converter's own writers,
// so that a mistake in those cannot cancel itself out in the comparison.
std::vector<std::uint8_t> expectedFile(const Case& c) {
  // Two meta events at delta 0 come before the row's part: the track name, with its length of 1,
  // and the tempo, whose 3 data bytes follow.
  std::vector<std::uint8_t> track = {0, 0xFF, 0x03, 1, 't', 0, 0xFF, 0x51, 3};
  // MIDI numbers are high byte first, unlike the words of the score: 500000 is 0x07A120 and gives
  // 07 A1 20.
  track.push_back(static_cast<std::uint8_t>(c.tempo >> 16));
  track.push_back(static_cast<std::uint8_t>(c.tempo >> 8));
  track.push_back(static_cast<std::uint8_t>(c.tempo));
  const std::vector<std::uint8_t> rest = parseHexBytes(c.track);
  track.insert(track.end(), rest.begin(), rest.end());
  // The chunk length of 6, format 0 and one track; the division completes the six bytes.
  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
  file.push_back(static_cast<std::uint8_t>(c.division >> 8));
  file.push_back(static_cast<std::uint8_t>(c.division));
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  // The length can be written only once the track is complete, as it counts the name, the tempo
  // and the end of track. For the first row that is 12 + 18 = 30 bytes, written 00 00 00 1E.
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(track.size() >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

struct Converted {
  MidiConversion conversion;
  std::vector<std::uint8_t> bytes;
  // How often the converter opened the score, which tells a single pass from a double one even
  // when the bytes are equal.
  int openings = 0;
};

// Runs one conversion with a fresh sink and opener, so the bytes and the count of openings belong
// to this call alone. A failed conversion is returned like any other, and the caller must look at
// conversion.converted.
Converted convert(const std::vector<std::uint8_t>& score, std::uint32_t rate, bool patches, std::size_t blockSize) {
  MemorySink sink(patches);
  const MemoryOpener opener = openerOf(score, blockSize);
  MidiSettings settings;
  settings.ticksPerSecond = rate;
  settings.trackName = kName;
  Converted out;
  out.conversion = convertToMidi(opener, settings, sink);
  out.bytes = sink.bytes;
  // Read after convertToMidi has returned; before it, the count would not yet include the
  // conversion's openings.
  out.openings = *opener.openings;
  return out;
}

// midicsv's lines for a MIDI file, read from a file it wrote.
std::vector<std::string> midicsvLines(const std::vector<std::uint8_t>& midi, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  // The process id keeps test processes that run at the same time in one temporary directory
  // apart, and the row's name keeps the rows apart.
  const std::filesystem::path in = dir / ("scorevue_midi_" + std::to_string(::getpid()) + "_" + name + ".mid");
  const std::filesystem::path out = std::filesystem::path(in).replace_extension(".csv");
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file. Giving it a name would leave it open, perhaps with unwritten bytes, while midicsv
  // reads it.
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(midi.data()), static_cast<std::streamsize>(midi.size()));
  const std::string command = "midicsv '" + in.string() + "' '" + out.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  // EXPECT and not ASSERT, because ASSERT needs a function returning void, and because the files
  // below must still be removed. If midicsv is not installed, the status is not 0 and this fails
  // with the command shown.
  EXPECT_EQ(status, 0) << command;
  std::vector<std::string> lines;
  // If midicsv wrote no file, the stream fails to open and the result is empty, so the caller's
  // comparison fails as well.
  std::ifstream text(out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return lines;
}

// Holds no state: it only ties the Case parameter to the two TEST_P bodies, each of which runs
// once for every row.
class MusToMidi : public ::testing::TestWithParam<Case> {};

// The first run is checked against the hand-written bytes; the later runs are checked against the
// first, so a difference there points to the sink or the block size and not to a conversion rule.
TEST_P(MusToMidi, GivesTheBytesAndNotes) {
  const Case& c = GetParam();
  const std::vector<std::uint8_t> score = scoreOf(c);
  const Converted patched = convert(score, c.rate, true, ScoreFile::kBlockSize);
  // Stops here on failure, since the comparisons below would only repeat it with less to go on
  // than the error text.
  ASSERT_TRUE(patched.conversion.converted) << patched.conversion.error;
  EXPECT_EQ(patched.bytes, expectedFile(c));
  EXPECT_EQ(patched.conversion.notes, c.notes);
  EXPECT_EQ(patched.openings, 1);
  // Blocks of one byte put a block border inside every event and delay longer than a byte: the
  // delay 81 80 80 80 04 of LongDelayOverAMarker is spread over five blocks.
  for (const bool patches : {true, false}) {
    const Converted other = convert(score, c.rate, patches, 1);
    EXPECT_EQ(other.bytes, patched.bytes) << (patches ? "patched" : "not patched") << ", blocks of one byte";
    EXPECT_EQ(other.conversion.notes, c.notes);
    // A sink that cannot go back needs the track length before the track itself, hence the second
    // opening; a count of 1 there would mean that the length was not measured first.
    EXPECT_EQ(other.openings, patches ? 1 : 2);
  }
}

// Checks the meaning of the bytes with a separate reader, which catches a hand-written track that
// is itself malformed and which a byte comparison alone would accept.
TEST_P(MusToMidi, ReadsBackInMidicsv) {
  const Case& c = GetParam();
  const Converted converted = convert(scoreOf(c), c.rate, true, ScoreFile::kBlockSize);
  // These lines mirror the fixed beginning built by expectedFile: format 0, one track and the
  // division, then the title and the tempo, both at time 0.
  std::vector<std::string> expected = {"0, 0, Header, 0, 1, " + std::to_string(c.division), "1, 0, Start_track",
                                       "1, 0, Title_t, \"t\"", "1, 0, Tempo, " + std::to_string(c.tempo)};
  expected.insert(expected.end(), c.csv.begin(), c.csv.end());
  expected.push_back("0, 0, End_of_file");
  EXPECT_EQ(midicsvLines(converted.bytes, c.name), expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, MusToMidi, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The division and tempo of a rate: 500 000 where it works, else the exact
// pair with the tempo nearest it, else the nearest pair.
TEST(MidiTiming, DivisionAndTempo) {
  // A pair is exact when rate * tempo = division * 1000000. Rate 35 would need a division of 17.5
  // at 500000, so it takes 14 at 400000. A division has 15 bits, at most 32767, which 65534 just
  // reaches. Rate 32771 shares no factor with 1000000, so an exact division would be a multiple of
  // 32771, which is too large.
  const struct {
    std::uint32_t rate, division, tempo;
    bool exact;
  } timings[] = {
      {140, 70, 500000, true},       {65534, 32767, 500000, true},  {1, 1, 1000000, true},
      {7, 7, 1000000, true},         {35, 14, 400000, true},        {65535, 26214, 400000, true},
      {32771, 20224, 617131, false}, {65521, 30837, 470643, false},
  };
  for (const auto& t : timings) {
    const midi::MidiTiming timing = midi::chooseTiming(t.rate);
    EXPECT_EQ(timing.division, t.division) << t.rate;
    EXPECT_EQ(timing.tempo, t.tempo) << t.rate;
    EXPECT_EQ(timing.exact, t.exact) << t.rate;
  }
}

// A file that is not a score fails, saying why; nothing is written.
TEST(MusToMidiFailure, NotAScore) {
  // Each input breaks one condition only: the first begins correctly but has 5 bytes, the second
  // is 17 bytes long but has a T where the S belongs. Each error text can thus come from one check
  // alone.
  const struct {
    const char* bytes;
    const char* error;
  } failures[] = {
      {"\"MUS\" 1A 00", "not a MUS score: 5 bytes, shorter than the 16-byte header"},
      {"\"MUT\" 1A  01 00  10 00  00*8  60", "not a MUS score: it does not begin with \"MUS\" and the byte 0x1A"},
  };
  for (const auto& failure : failures) {
    const Converted out = convert(parseHexBytes(failure.bytes), 140, true, ScoreFile::kBlockSize);
    EXPECT_FALSE(out.conversion.converted);
    EXPECT_EQ(out.conversion.error, failure.error);
    // The score has to be checked before the MIDI header is written, or a failure would leave part
    // of a file in the sink.
    EXPECT_TRUE(out.bytes.empty());
  }
}

// Nothing carries over from one conversion to the next: a channel's volume
// set in one score is not the next score's first volume.
TEST(MusToMidiState, NothingCarriesOver) {
  // Sets the volume of channel 0 to 0x14, which is 20, while the score below plays the same note
  // with no volume. If the volume were kept between conversions, the second run of that score
  // would give 14 in place of 7F.
  const std::vector<std::uint8_t> loud = parseHexBytes("\"MUS\" 1A  05 00  10 00  01 00  00*6  10 BC 14  00 3C  60");
  const std::vector<std::uint8_t> quiet = parseHexBytes("\"MUS\" 1A  03 00  10 00  01 00  00*6  10 3C  60");
  const Converted first = convert(quiet, 140, true, ScoreFile::kBlockSize);
  (void)convert(loud, 140, true, ScoreFile::kBlockSize);
  const Converted again = convert(quiet, 140, true, ScoreFile::kBlockSize);
  EXPECT_EQ(first.bytes, again.bytes);
  const std::vector<std::uint8_t> played = {0x00, 0x90, 0x3C, 0x7F};
  // Equal bytes alone would also pass if both runs had the same wrong volume, so this looks for
  // the note-on itself: delta 0, channel 0, note 60 at 127.
  EXPECT_NE(std::search(first.bytes.begin(), first.bytes.end(), played.begin(), played.end()), first.bytes.end());
}

}  // namespace
}  // namespace scorevue::testing
