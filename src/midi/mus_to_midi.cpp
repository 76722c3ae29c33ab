// The conversion's passes over the score: the file's head, the events, the
// end of track, and the track's length written in place or learnt first.
#include "midi/mus_to_midi.h"

#include <array>
#include <optional>

#include "midi/conversion_notes.h"
#include "midi/event_converter.h"
#include "midi/midi_timing.h"
#include "midi/track_writer.h"
#include "score/event_decoder.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

using namespace midi;

constexpr std::uint32_t kLargestRate = 65535;

// Counts the bytes of the first pass, where the sink cannot patch.
class CountingSink : public MidiSink {
 public:
  // The bytes themselves are discarded: the first pass needs only to run the same writing code as
  // the second.
  void write(std::span<const std::uint8_t> bytes) override { count += bytes.size(); }
  std::uint64_t count = 0;
};

// High byte first, as MIDI stores numbers: 71204 (0x11624) becomes 00 01 16 24. Bits above 32 are
// lost, so the length that ends up in the file is checked against kLargestTrack first.
std::array<std::uint8_t, 4> bigEndian32(std::uint64_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Skips what is available, then reads one byte more, until that read meets the end; the position
// there is taken as the size.
std::uint64_t sizeByReadingToTheEnd(ScoreFile& file) {
  while (true) {
    file.skip(file.available());
    if (file.readByte() == kEndOfFile) return file.position();
  }
}

// Reads at most 16 bytes again from the start, enough to tell a file too short for a header from
// one with the wrong first bytes.
std::string notMusReason(ScoreFile& file) {
  file.seek(0);
  std::uint64_t bytes = 0;
  while (bytes < kHeaderSize && file.readByte() != kEndOfFile) ++bytes;
  if (bytes < kHeaderSize)
    return "not a MUS score: " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
           ", shorter than the 16-byte header";
  return "not a MUS score: it does not begin with \"MUS\" and the byte 0x1A";
}

struct Pass {
  ConversionCounts counts;
  LayoutFacts layout;
  std::uint64_t trackBytes = 0;
};

// One pass: the whole file into the sink, with `trackLength` as the track's
// length (a placeholder where it is patched afterwards).
Pass writeFile(ScoreFile& file, const ScoreHeader& header, const MidiSettings& settings, const MidiTiming& timing,
               MidiSink& sink, std::uint64_t trackLength) {
  Pass pass;
  LayoutFacts& layout = pass.layout;
  file.seek(kHeaderSize);
  layout.listEnd = readInstrumentList(file, header).end;
  layout.scoreStart = header.scoreStart;
  layout.scoreLength = header.scoreLength;
  file.seek(layout.scoreStart);
  // A probe of one byte; the decoder below is given the start offset itself.
  layout.startPastEnd = file.readByte() == kEndOfFile;

  TrackWriter writer(sink);
  writer.raw(kHeaderStart);
  // High byte first: at 140 ticks a second the division is 70, written 00 46. chooseTiming stays
  // within 32767, so bit 15 is clear.
  writer.raw(std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(timing.division >> 8),
                                         static_cast<std::uint8_t>(timing.division)});
  writer.raw(kTrackMagic);
  // Always four bytes, 18 from the file's start, so a placeholder and the real length take the
  // same room.
  writer.raw(bigEndian32(trackLength));
  writer.startTrack();
  writer.meta(kTrackName, settings.trackName);
  // Three bytes, high first: 500000 is 07 A1 20.
  const std::array<char, 3> tempo = {static_cast<char>(timing.tempo >> 16), static_cast<char>(timing.tempo >> 8),
                                     static_cast<char>(timing.tempo)};
  writer.meta(kSetTempo, {tempo.data(), tempo.size()});
  EventConverter converter(writer);
  // With the start past the end no event is decoded, but the track still gets its name, tempo and
  // end.
  if (!layout.startPastEnd) {
    EventDecoder decoder(file, layout.scoreStart, DecodeUntil::EndOfFile);
    decoder.decode(converter);
  }
  // Reading on from past the end would not find where the end is.
  if (layout.startPastEnd) file.seek(0);
  layout.fileSize = sizeByReadingToTheEnd(file);
  writer.meta(kEndOfTrack);
  // Taken after the end-of-track event, which the track's length has to include.
  pass.trackBytes = writer.trackBytes();
  writer.flush();
  pass.counts = converter.counts();
  return pass;
}

MidiConversion failed(std::string error) {
  MidiConversion conversion;
  conversion.error = std::move(error);
  return conversion;
}

}  // namespace

MidiConversion convertToMidi(const MidiScoreOpener& open, const MidiSettings& settings, MidiSink& out) {
  if (settings.ticksPerSecond < 1 || settings.ticksPerSecond > kLargestRate)
    return failed("the tick rate " + std::to_string(settings.ticksPerSecond) + " is not 1 to 65535");
  std::unique_ptr<ScoreFile> file = open();
  if (!file) return failed("the score cannot be read");
  const std::optional<ScoreHeader> header = readScoreHeader(*file);
  if (!header) return failed(notMusReason(*file));
  // Relies on the rate check above, since a rate of 0 would be divided by.
  const MidiTiming timing = chooseTiming(settings.ticksPerSecond);

  Pass pass;
  if (out.canPatch()) {
    pass = writeFile(*file, *header, settings, timing, out, 0);
    if (pass.trackBytes <= kLargestTrack) out.patch(kTrackLengthOffset, bigEndian32(pass.trackBytes));
  } else {
    CountingSink counting;
    const std::uint64_t trackBytes = writeFile(*file, *header, settings, timing, counting, 0).trackBytes;
    file.reset();
    // Checked before the second pass, so on this route a track too long fails with nothing written
    // to `out`.
    if (trackBytes > kLargestTrack) return failed("the track would be longer than a MIDI file can hold");
    file = open();
    if (!file) return failed("the score cannot be read a second time");
    pass = writeFile(*file, *header, settings, timing, out, trackBytes);
  }
  // On the patching route the bytes have already gone to `out` by now, with the length still 0;
  // the caller learns of it only from this error.
  if (pass.trackBytes > kLargestTrack) return failed("the track is longer than a MIDI file can hold");
  MidiConversion conversion;
  conversion.converted = true;
  conversion.notes = conversionNotes(pass.layout, timing, settings.ticksPerSecond, pass.counts);
  return conversion;
}

}  // namespace scorevue
