// libFuzzer target for the MUS-to-MIDI conversion: the input is a score,
// converted into memory twice, once into a sink that patches the track's
// length (whole blocks) and once into one that cannot (blocks of one byte,
// the score read twice); the two must give the same bytes and notes. The
// MIDI file is read back: it must be a valid file of format 0 whose note-ons
// and note-offs are as many as the score's plays and releases that convert.
// The same bytes are read as a MIDI file too: either they give a MUS score
// whose plays and releases the decoder reads back, as many as the file's
// note-ons and note-offs, ending at its end of score, or a clean error that
// wrote nothing.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "midi/midi_to_mus.h"
#include "midi/mus_to_midi.h"
#include "midi/smf_reader.h"
#include "score/event_decoder.h"
#include "score/score_header.h"
#include "support/midi_sinks.h"
#include "support/smf_reader.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The plays and releases that must become note-ons and note-offs: those
// before the end of score, not cut off, releases of notes below 128.
struct NoteCounter : scorevue::EventConsumer {
  std::size_t plays = 0;
  std::size_t releases = 0;
  void event(const scorevue::ScoreEvent& e) {
    if (e.dataCutOff()) return;
    if (e.type() == scorevue::EventType::PlayNote) ++plays;
    if (e.type() == scorevue::EventType::ReleaseNote && e.first < 128) ++releases;
  }
};

// The plays and releases of a score, and where its end of score is.
struct ScoreCounter : scorevue::EventConsumer {
  std::size_t plays = 0;
  std::size_t releases = 0;
  bool cut = false;
  std::uint64_t endOffset = 0;
  bool ended = false;
  void event(const scorevue::ScoreEvent& e) {
    cut = cut || e.dataCutOff() || e.delay.cutOff;
    if (e.type() == scorevue::EventType::PlayNote) ++plays;
    if (e.type() == scorevue::EventType::ReleaseNote) ++releases;
    if (e.type() == scorevue::EventType::EndOfScore) {
      ended = true;
      endOffset = e.offset;
    }
  }
};

void checkMidiToMus(const std::vector<std::uint8_t>& input) {
  using namespace scorevue;
  std::vector<std::uint8_t> mus;
  MusSettings settings;
  settings.allowLong = input.size() % 2 == 1;
  settings.ticksPerSecond = input.empty() ? 140u : 1u + input.front() * 200u;
  const MusConversion conversion = convertToMus(input, settings, mus);
  if (!conversion.converted) {
    if (conversion.error.empty() || !mus.empty()) fail("a MIDI file was refused without a reason, or wrote bytes");
    return;
  }
  midi::SmfReader reader(input);
  if (!reader.score().error.empty()) fail("a MIDI file was converted that does not read");
  std::size_t noteOns = 0, noteOffs = 0;
  midi::SmfEvent e;
  while (reader.next(e)) {
    if (e.kind != midi::SmfKind::Channel) continue;
    const int kind = e.status & 0xF0;
    noteOns += kind == 0x90 && e.second != 0 ? 1 : 0;
    noteOffs += kind == 0x80 || (kind == 0x90 && e.second == 0) ? 1 : 0;
  }
  ScoreFile file(std::make_shared<const std::vector<std::uint8_t>>(mus));
  const std::optional<ScoreHeader> header = readScoreHeader(file);
  if (!header) fail("the MUS score has no header");
  ScoreCounter counter;
  file.seek(0);
  EventDecoder decoder(file, header->scoreStart, DecodeUntil::EndOfFile);
  decoder.decode(counter);
  if (counter.cut || !counter.ended || counter.endOffset + 1 != mus.size())
    fail("the MUS score does not read to its end of score");
  if (mus.size() - header->scoreStart <= 65535 && header->scoreLength != mus.size() - header->scoreStart)
    fail("the MUS header's length is not the score's");
  if (counter.plays != noteOns || counter.releases != noteOffs)
    fail("the score's plays and releases are not the file's notes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scorevue;
  const std::vector<std::uint8_t> score(data, data + size);
  checkMidiToMus(score);
  MidiSettings settings;
  settings.trackName = "fuzz";
  settings.ticksPerSecond = size > 0 ? 1u + data[size - 1] * 200u : 140u;

  testing::MemorySink patched(true);
  const MidiConversion first = convertToMidi(testing::openerOf(score), settings, patched);
  testing::MemorySink streamed(false);
  const MidiConversion second = convertToMidi(testing::openerOf(score, 1), settings, streamed);
  if (first.converted != second.converted || first.error != second.error || first.notes != second.notes ||
      patched.bytes != streamed.bytes)
    fail("the patched and the streamed conversions differ");

  ScoreFile file(std::make_shared<const std::vector<std::uint8_t>>(score));
  const std::optional<ScoreHeader> header = readScoreHeader(file);
  if (!first.converted) {
    if (header || std::string_view(first.error).substr(0, 16) != "not a MUS score:" || !patched.bytes.empty())
      fail("a score with a header was not converted, or a failure wrote bytes");
    return 0;
  }
  if (!header) fail("a file without a header was converted");

  const testing::SmfFile midi = testing::readSmf(patched.bytes);
  if (!midi.error.empty()) {
    std::fprintf(stderr, "%s\n", midi.error.c_str());
    fail("the MIDI file does not read back");
  }
  std::size_t noteOns = 0, noteOffs = 0;
  for (const testing::SmfEvent& e : midi.events) {
    noteOns += (e.status & 0xF0) == 0x90 ? 1 : 0;
    noteOffs += (e.status & 0xF0) == 0x80 ? 1 : 0;
  }
  NoteCounter counter;
  file.seek(0);
  EventDecoder decoder(file, header->scoreStart, DecodeUntil::EndOfScore);
  decoder.decode(counter);
  if (noteOns != counter.plays || noteOffs != counter.releases)
    fail("the notes are not the score's plays and releases");
  return 0;
}
