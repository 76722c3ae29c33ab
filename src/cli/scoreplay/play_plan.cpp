// Which subjects are rendered, and the sound file each one is written to.
#include "cli/scoreplay/play_plan.h"

namespace scorevue {

std::vector<PlayItem> planPlaying(const PlayOptions& options) {
  FoundItems<PlayItem> found = findItems<PlayItem>(options.files, true);
  const OutputPlace place = outputPlace(options.output, found.oneNamedScore);
  // The type asked for: by -t, or by the extension of the one output.
  std::optional<SoundFileType> asked = options.to;
  if (!asked && place.toFile) asked = typeOfExtension(place.file);
  const SoundFileType type = asked.value_or(SoundFileType::Wav);
  for (PlayItem& item : found.items) {
    if (!item.subject || !item.error.empty()) continue;
    item.type = type;
    // A MIDI file or lump plays as the score the game converted it to.
    if (item.subject->kind != FileKind::Score && item.subject->kind != FileKind::Midi) {
      item.error = "not a MUS score";
      continue;
    }
    nameOutput(item, place, std::string(extensionOf<SoundFileType>(kPlayFormats, type)));
  }
  settleOutputs(found, place, options.force);
  return std::move(found.items);
}

}  // namespace scorevue
