// Reading a MIDI subject whole, and converting it as the game did.
#include "cli/common/midi_subject.h"

#include <algorithm>
#include <vector>

#include "midi/smf_reader.h"

namespace scorevue {

// Reads a MIDI subject into memory through a source kept whole, and hands those bytes on for
// conversion; a failed read ends either path with no value.
std::optional<std::vector<std::uint8_t>> midiFileBytes(const ByteSource& bytes) {
  const std::optional<ByteSource> whole = bytes.keptWhole();
  if (!whole) return std::nullopt;
  // The cap also bounds the allocation, however large the subject claims to be.
  std::vector<std::uint8_t> file(
      static_cast<std::size_t>(std::min<std::uint64_t>(whole->size(), midi::kLargestMidiFile + 1)));
  if (!whole->readAt(0, file)) return std::nullopt;
  return file;
}

std::optional<GameScore> midiAsTheGame(const ByteSource& bytes, std::uint32_t ticksPerSecond) {
  const std::optional<std::vector<std::uint8_t>> file = midiFileBytes(bytes);
  if (!file) return std::nullopt;
  return convertAsTheGame(*file, ticksPerSecond);
}

}  // namespace scorevue
