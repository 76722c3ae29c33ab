// A MIDI subject's bytes for the MIDI reader, copied only where they must
// be: memory read in place, a file range read by offset a window at a
// time, a stream read whole first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "midi/smf_bytes.h"
#include "midi/smf_reader.h"
#include "subjects/byte_source.h"

namespace scorevue {

struct MidiBytes {
  ByteSource source;  // keeps the memory or the descriptor open
  midi::SmfBytes bytes;
};

// None when a stream cannot be read. Past the largest a MIDI file is read
// to, the reader says so (of the size read to).
inline std::optional<MidiBytes> midiBytesOf(const ByteSource& subject) {
  const std::optional<ByteSource> whole = subject.keptWhole();
  if (!whole) return std::nullopt;
  const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(whole->size(), midi::kLargestMidiFile + 1));
  if (whole->memory()) {
    const std::span<const std::uint8_t> memory(*whole->memory());
    return MidiBytes{*whole, midi::SmfBytes(memory.subspan(static_cast<std::size_t>(whole->start()), size))};
  }
  const ByteSource file = *whole;
  return MidiBytes{file, midi::SmfBytes(size, [file](std::uint64_t offset, std::span<std::uint8_t> into) {
                     return file.readAt(offset, into);
                   })};
}

}  // namespace scorevue
