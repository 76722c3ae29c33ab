// MIDI files read where they are: by offset, a window a track, giving the
// score and notes that the same bytes in memory give (a long track whose
// events cross the windows, tracks that meet at one tick, thousands of
// tiny tracks, damaged files, a RIFF file); a read that fails; the tracks
// checked while they are read telling what checking them first tells; and
// times whose arithmetic passes from the short way to the long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "midi/midi_to_mus.h"
#include "midi/smf_reader.h"
#include "support/case_file.h"

namespace scorevue::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes big32(std::size_t n) {
  return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n)};
}

Bytes chunk(const std::string& magic, const Bytes& body) {
  Bytes out(magic.begin(), magic.end());
  append(out, big32(body.size()));
  append(out, body);
  return out;
}

Bytes vlq(std::uint32_t value) {
  Bytes groups = {static_cast<std::uint8_t>(value & 0x7F)};
  while ((value >>= 7) != 0) groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  return groups;
}

// A file of `format` with the tracks given, its header counting them.
Bytes smf(int format, const std::vector<Bytes>& tracks, int division = 96) {
  Bytes out = chunk("MThd", {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(tracks.size() >> 8),
                             static_cast<std::uint8_t>(tracks.size()), static_cast<std::uint8_t>(division >> 8),
                             static_cast<std::uint8_t>(division)});
  for (const Bytes& track : tracks) append(out, chunk("MTrk", track));
  return out;
}

const Bytes kEnd = {0, 0xFF, 0x2F, 0};

// One track of `notes` notes on `channel`, struck every `step` ticks, with
// a program change, a controller MUS lacks, a text event and a
// system-exclusive message of `sysex` bytes every 50 notes.
Bytes track(int channel, int notes, std::uint32_t step, std::size_t sysex, int offset = 0) {
  Bytes t;
  append(t, {0, static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(channel * 5)});
  for (int i = 0; i < notes; ++i) {
    const std::uint8_t key = static_cast<std::uint8_t>(40 + (i + offset) % 40);
    append(t, vlq(i == 0 ? 0 : step / 2));
    append(t, {static_cast<std::uint8_t>(0x90 | channel), key, static_cast<std::uint8_t>(60 + i % 3)});
    append(t, vlq(step - step / 2));
    append(t, {static_cast<std::uint8_t>(0x80 | channel), key, 0x40});
    if (i % 50 == 49) {
      append(t, {0, static_cast<std::uint8_t>(0xB0 | channel), 101, 3, 0, 0xFF, 0x01, 3, 'a', 'b', 'c', 0, 0xF0});
      append(t, vlq(static_cast<std::uint32_t>(sysex)));
      t.insert(t.end(), sysex, 0x11);
    }
  }
  append(t, kEnd);
  return t;
}

struct File {
  const char* name;
  Bytes bytes;
};

std::vector<File> files() {
  std::vector<File> out;
  // Over 64 KiB in one track, with messages of 1000 bytes across windows.
  out.push_back({"one long track", smf(0, {track(0, 12000, 10, 1000)})});
  std::vector<Bytes> eight;
  for (int t = 0; t < 8; ++t) eight.push_back(track(t == 0 ? 9 : t, 2000, 12, 30, t));
  out.push_back({"eight tracks on one grid", smf(1, eight)});
  // A note released in one track and struck again in another at one tick.
  out.push_back({"a note struck again from another track",
                 smf(1, {track(0, 300, 8, 5), track(0, 300, 8, 5, 1), track(0, 300, 8, 5, 2)})});
  std::vector<Bytes> tiny(3000, Bytes{0, 0x91, 50, 70, 10, 0x81, 50, 0, 0, 0xFF, 0x2F, 0});
  out.push_back({"3000 tiny tracks", smf(1, tiny)});
  Bytes cut = smf(1, {track(1, 500, 7, 20), track(2, 500, 7, 20)});
  cut.resize(cut.size() - 2000);
  out.push_back({"cut inside the last track", cut});
  Bytes longer = smf(0, {track(3, 400, 5, 10)});
  longer[18] = 0x7F;  // the track's length far past the end
  out.push_back({"a track's length past the end", longer});
  Bytes riff = parseHexBytes("\"RIFF\" 00 00 00 00 \"RMID\" \"data\"");
  const Bytes inner = smf(0, {track(4, 600, 9, 40)});
  append(riff, {static_cast<std::uint8_t>(inner.size()), static_cast<std::uint8_t>(inner.size() >> 8),
                static_cast<std::uint8_t>(inner.size() >> 16), 0});
  append(riff, inner);
  out.push_back({"a RIFF RMID file", riff});
  out.push_back({"running status without a status in a later track",
                 smf(1, {track(0, 900, 6, 50), parseHexBytes("00 90 3C 64  10 3C 00  00 40 64  00 FF 2F 00"),
                         parseHexBytes("00 3C 64 00 FF 2F 00")})});
  return out;
}

// The file read by offset, as a file is: each read checked to lie in it.
struct ByOffset {
  const Bytes* bytes;
  std::size_t* largest;
  std::size_t* reads;
  std::size_t failAfter = ~std::size_t{0};  // reads that succeed before every one fails
  bool operator()(std::uint64_t offset, std::span<std::uint8_t> into) const {
    if (offset > bytes->size() || into.size() > bytes->size() - offset) return false;
    *largest = std::max(*largest, into.size());
    if (++*reads > failAfter) return false;
    std::copy_n(bytes->begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return true;
  }
};

// The score written into memory.
struct ToBytes {
  Bytes bytes;
  AppendingSink sink{bytes};
};

TEST(MidiReading, ByOffsetGivesWhatMemoryGives) {
  for (const File& file : files()) {
    SCOPED_TRACE(file.name);
    for (const bool allowLong : {false, true}) {
      SCOPED_TRACE(allowLong ? "long allowed" : "long refused");
      MusSettings settings;
      settings.allowLong = allowLong;
      Bytes expected;
      const MusConversion inMemory = convertToMus(file.bytes, settings, expected);
      std::size_t largest = 0;
      std::size_t reads = 0;
      MusConverter converter(midi::SmfBytes(file.bytes.size(), ByOffset{&file.bytes, &largest, &reads}), settings);
      const MusConversion& byOffset = converter.conversion();
      EXPECT_EQ(byOffset.converted, inMemory.converted);
      EXPECT_EQ(byOffset.error, inMemory.error);
      EXPECT_EQ(byOffset.notes, inMemory.notes);
      ToBytes written;
      EXPECT_TRUE(converter.write(written.sink));
      EXPECT_EQ(written.bytes, expected);
      EXPECT_EQ(converter.size(), expected.size());
      // A second writing gives the score again.
      ToBytes again;
      EXPECT_TRUE(converter.write(again.sink));
      EXPECT_EQ(again.bytes, expected);
      // No read asks for more than a track's window, whatever the file's size.
      EXPECT_LE(largest, midi::kLargestTrackWindow);
    }
  }
}

TEST(MidiReading, AReadThatFailsIsAnError) {
  const Bytes file = smf(1, {track(0, 3000, 10, 200), track(1, 3000, 10, 200)});
  MusSettings settings;
  settings.allowLong = true;
  std::size_t largest = 0;
  std::size_t reads = 0;
  {
    MusConverter counting(midi::SmfBytes(file.size(), ByOffset{&file, &largest, &reads}), settings);
    ASSERT_TRUE(counting.conversion().converted);
  }
  const std::size_t firstReading = reads;
  // Failing in the first reading: no score.
  for (const std::size_t failAfter : {std::size_t{0}, std::size_t{1}, firstReading / 2, firstReading - 1}) {
    SCOPED_TRACE(failAfter);
    reads = 0;
    MusConverter converter(midi::SmfBytes(file.size(), ByOffset{&file, &largest, &reads, failAfter}), settings);
    EXPECT_FALSE(converter.conversion().converted);
    EXPECT_EQ(converter.conversion().error, "the file cannot be read");
    ToBytes nothing;
    EXPECT_TRUE(converter.write(nothing.sink));
    EXPECT_TRUE(nothing.bytes.empty());
  }
  // Failing in the second: the writing says so.
  reads = 0;
  MusConverter converter(midi::SmfBytes(file.size(), ByOffset{&file, &largest, &reads, firstReading + 1}), settings);
  ASSERT_TRUE(converter.conversion().converted);
  ToBytes cut;
  EXPECT_FALSE(converter.write(cut.sink));
}

// Reads every event, and the score's error and notes after.
std::pair<std::string, std::vector<std::string>> readThrough(const Bytes& file, midi::TrackChecks checks) {
  midi::SmfReader reader(midi::SmfBytes(std::span<const std::uint8_t>(file)), checks);
  midi::SmfEvent e;
  while (reader.next(e)) {
  }
  return {reader.score().error, reader.score().notes};
}

TEST(MidiReading, TracksCheckedWhileReadTellWhatCheckingFirstTells) {
  std::vector<File> damaged = files();
  Bytes clamped = smf(0, {parseHexBytes("00 90 3C FF  10 80 3C 00  00 FF 51 03 00 00 00  00 FF 51 02 01 02")});
  damaged.push_back({"a data byte above 127, bad tempos and no end of track", clamped});
  damaged.push_back({"an error in the first track and another in the second",
                     smf(1, {parseHexBytes("00 90 3C 64  00 F4  00 FF 2F 00"), parseHexBytes("00 3C 00 FF 2F 00")})});
  damaged.push_back({"an error in the second track at an earlier time than one in the first",
                     smf(1, {parseHexBytes("70 90 3C 64  00 F4  00 FF 2F 00"), parseHexBytes("00 3C 00 FF 2F 00")})});
  for (const File& file : damaged) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(readThrough(file.bytes, midi::TrackChecks::WhileReading),
              readThrough(file.bytes, midi::TrackChecks::First));
  }
}

// One tick of division 32767 at tempo 0xFFFFFF is 16777215 x 65535 over
// 32767 million score ticks at 65535 a second: past MIDI tick 2048 the
// products no longer fit the short way. Each time, by hand, is that
// product rounded: 2047 -> 68687, 2048 -> 68721, 2049 -> 68754,
// 100000 -> 3355494.
TEST(MidiReading, TimesAreExactWhereTheArithmeticChangesWay) {
  const Bytes file = smf(0,
                         {parseHexBytes("00 FF 51 03 FF FF FF  8F 7F 90 3C 64  01 80 3C 40  01 90 3C 64"
                                        "  85 FD 1F 80 3C 40  00 FF 2F 00")},
                         0x7FFF);
  MusSettings settings;
  settings.ticksPerSecond = 65535;
  Bytes score;
  const MusConversion conversion = convertToMus(file, settings, score);
  ASSERT_TRUE(conversion.converted) << conversion.error;
  // A centred wheel for the silence, 68687 ticks; the play, 34; the
  // release, 33; the play at the same volume, 3286740; the release; the end.
  EXPECT_EQ(score, parseHexBytes("\"MUS\" 1A  15 00  12 00  01 00  00 00  01 00  00 00  00 00"
                                 "  A0 80 84 98 4F  90 BC 64 22  80 3C 21  90 3C 81 C8 CD 54  00 3C  60"));
}

}  // namespace
}  // namespace scorevue::testing
