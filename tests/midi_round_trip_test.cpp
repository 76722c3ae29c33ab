// The conversion of every case file's score, read back with the tests' own
// MIDI reader (and by midicsv, which must read it too), against the
// decoder's events mapped by the rules: each play, release, wheel,
// controller and system event, at its time, and the end of track.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "score/event_decoder.h"
#include "score/score_header.h"
#include "support/case_file.h"
#include "support/midi_sinks.h"
#include "support/smf_reader.h"

namespace scorevue::testing {
namespace {

// The rules, written out again: MUS channel to MIDI channel; controllers
// 1-9 and system events 10-14 to control changes.
constexpr std::array<int, 16> kChannels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 9};
// Indexed by the MUS controller number: 3, for one, gives control change 7. Entry 0 is never read,
// because controller 0 becomes a program change instead; its -1 only keeps the others in place.
constexpr std::array<int, 10> kControls = {-1, 0, 1, 7, 10, 11, 91, 93, 64, 67};
// Indexed by the system event's number less 10, so event 10 gives 120 and event 14 gives 121.
constexpr std::array<int, 5> kSystemControls = {120, 123, 126, 127, 121};

// What the MIDI track must hold, from the decoder's events.
struct Expected : EventConsumer {
  std::vector<SmfEvent> events;
  std::uint64_t time = 0;
  // The last volume played on each channel, indexed by the MUS channel and not by the MIDI channel
  // it maps to.
  std::array<int, 16> volumes{};
  bool ended = false;

  // A play that gives no volume before any has been set on its channel sounds at 127.
  Expected() { volumes.fill(127); }
  void event(const ScoreEvent& e) {
    if (ended || e.dataCutOff()) return;
    const int channel = kChannels[static_cast<std::size_t>(e.channel())];
    auto add = [&](int status, int first, int second = 0) {
      events.push_back({time, status | channel, first, second, {}});
    };
    switch (e.type()) {
      case EventType::ReleaseNote:
        // A note number of 128 or more yields no release, but the event's delay still counts. The
        // 64 is the release velocity.
        if (e.first < 128) add(0x80, e.first, 64);
        break;
      case EventType::PlayNote:
        // The top bit says a volume follows: BC 64 is note 3C at volume 100, which later plays of
        // the channel keep until another is given.
        if (e.first & 0x80) volumes[static_cast<std::size_t>(e.channel())] = std::min(e.second, 127);
        add(0x90, e.first & 0x7F, volumes[static_cast<std::size_t>(e.channel())]);
        break;
      // The wheel's byte is scaled to MIDI's 14 bits and split into 7-bit halves, low first: 128
      // gives 8192, sent as 0 and 64, the MIDI centre.
      case EventType::PitchWheel: add(0xE0, (e.first * 64) & 0x7F, (e.first * 64) >> 7); break;
      case EventType::SystemEvent:
        if (e.first >= 10 && e.first <= 14) add(0xB0, kSystemControls[static_cast<std::size_t>(e.first - 10)], 0);
        break;
      case EventType::Controller:
        if (e.first == 0) add(0xC0, std::min(e.second, 127));
        if (e.first >= 1 && e.first <= 9)
          add(0xB0, kControls[static_cast<std::size_t>(e.first)], std::min(e.second, 127));
        break;
      // Returns before the delay is added, so a delay on the end of score does not move the end of
      // track.
      case EventType::EndOfScore: ended = true; return;
      default: break;
    }
    if (!e.delay.cutOff) time += static_cast<std::uint32_t>(e.delay.value);
  }
};

std::vector<SmfEvent> channelEvents(const SmfFile& file) {
  std::vector<SmfEvent> events;
  // Status FF marks meta events, such as the track name and tempo, which have no counterpart in
  // the decoder's events and are checked apart.
  for (const SmfEvent& e : file.events)
    if (e.status != 0xFF) events.push_back(e);
  return events;
}

std::vector<std::filesystem::path> scoreCases() {
  std::vector<std::filesystem::path> all;
  for (const auto& folder : {std::filesystem::path(CASES_DIR), std::filesystem::path(CHECK_CASES_DIR)})
    for (const auto& path : caseFilesUnder(folder)) all.push_back(path);
  return all;
}

TEST(MidiRoundTrip, CaseScoresConvertByTheRules) {
  int converted = 0;
  for (const std::filesystem::path& path : scoreCases()) {
    const CaseFile c = readCaseFile(path);
    if (!c.score) continue;
    SCOPED_TRACE(path.string());
    const std::vector<std::uint8_t>& score = *c.score;
    MemorySink sink(true);
    MidiSettings settings;
    settings.trackName = c.name;
    const MidiConversion conversion = convertToMidi(openerOf(score), settings, sink);

    ScoreFile file(std::make_shared<const std::vector<std::uint8_t>>(score));
    const std::optional<ScoreHeader> header = readScoreHeader(file);
    // A score converts exactly when its header can be read; damage further on does not stop the
    // conversion.
    ASSERT_EQ(conversion.converted, header.has_value()) << conversion.error;
    if (!header) continue;
    ++converted;
    Expected expected;
    file.seek(0);
    EventDecoder decoder(file, header->scoreStart, DecodeUntil::EndOfScore);
    decoder.decode(expected);

    const SmfFile midi = readSmf(sink.bytes);
    ASSERT_EQ(midi.error, "");
    // With the tempo checked below, 500000 microseconds a quarter note, 70 ticks a quarter make
    // 140 ticks a second, so score delays carry over unscaled.
    EXPECT_EQ(midi.division, 70);
    EXPECT_EQ(channelEvents(midi), expected.events);
    // The last event is the end of track, which must wait out the delay of the last event before
    // it.
    EXPECT_EQ(midi.events.back().time, expected.time);
    ASSERT_GE(midi.events.size(), 3u);
    EXPECT_EQ(midi.events[0], (SmfEvent{0, 0xFF, 0x03, 0, std::vector<std::uint8_t>(c.name.begin(), c.name.end())}));
    EXPECT_EQ(midi.events[1], (SmfEvent{0, 0xFF, 0x51, 0, {0x07, 0xA1, 0x20}}));

    // midicsv reads it too, and finds as many note-ons.
    const std::filesystem::path in =
        std::filesystem::temp_directory_path() / ("scorevue_round_trip_" + std::to_string(::getpid()) + ".mid");
    // The stream is a temporary, closed when this statement ends, so the file is complete before
    // midicsv opens it. The process id in its name keeps test processes running side by side
    // apart.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(sink.bytes.data()), static_cast<std::streamsize>(sink.bytes.size()));
    std::FILE* pipe = ::popen(("midicsv '" + in.string() + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::size_t noteOns = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
      if (std::string(line).find("Note_on_c") != std::string::npos) ++noteOns;
    // Waits for midicsv to finish; anything but 0 means it did not accept the file.
    EXPECT_EQ(::pclose(pipe), 0);
    std::filesystem::remove(in);
    std::size_t expectedNoteOns = 0;
    // The mask drops the channel, and a play at volume 0 counts as well, as it is still written
    // with a note-on status.
    for (const SmfEvent& e : expected.events) expectedNoteOns += (e.status & 0xF0) == 0x90 ? 1 : 0;
    EXPECT_EQ(noteOns, expectedNoteOns);
  }
  // Guards against a run in which the cases were not found or almost none converted.
  EXPECT_GT(converted, 20);
}

}  // namespace
}  // namespace scorevue::testing
