// STAND-IN for the MUS-to-MIDI converter, linked only until the real one
// (src/midi, branch `midi`) is merged; the lead replaces this file. It
// writes a valid format-0 file without notes: the header (division 70),
// one track holding the track name, the tempo (500000 us a quarter) and
// the end of the track, so that scoreconv and its tests can run.
#include <array>
#include <cstdint>
#include <vector>

#include "midi/mus_to_midi.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A variable-length quantity, as MIDI stores lengths.
void putVariable(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::array<std::uint8_t, 5> bytes{};
  std::size_t count = 0;
  do {
    bytes[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(bytes[--count] | 0x80));
  out.push_back(bytes[0]);
}

}  // namespace

MidiConversion convertToMidi(const MidiScoreOpener& open, const MidiSettings& settings, MidiSink& out) {
  MidiConversion conversion;
  {
    const std::unique_ptr<ScoreFile> file = open();
    if (!file || !readScoreHeader(*file)) {
      conversion.error = "not a MUS score";
      return conversion;
    }
  }
  std::vector<std::uint8_t> track = {0x00, 0xFF, 0x03};
  putVariable(track, static_cast<std::uint32_t>(settings.trackName.size()));
  track.insert(track.end(), settings.trackName.begin(), settings.trackName.end());
  const std::uint8_t tempo[] = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
  track.insert(track.end(), std::begin(tempo), std::end(tempo));

  std::vector<std::uint8_t> head = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 70, 'M', 'T', 'r', 'k'};
  std::vector<std::uint8_t> length;
  put32(length, static_cast<std::uint32_t>(track.size()));
  if (out.canPatch()) {
    // As the converter does: the length written in place at the end.
    head.insert(head.end(), 4, 0);
    out.write(head);
    out.write(track);
    out.patch(head.size() - 4, length);
  } else {
    head.insert(head.end(), length.begin(), length.end());
    out.write(head);
    out.write(track);
  }
  conversion.converted = true;
  return conversion;
}

}  // namespace scorevue
