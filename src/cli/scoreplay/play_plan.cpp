// Which subjects are rendered, and the sound file each one is written to.
#include "cli/scoreplay/play_plan.h"

namespace scorevue {

std::vector<PlayItem> planPlaying(const PlayOptions& options) {
  FoundItems<PlayItem> found = findItems<PlayItem>(options.files, false);
  const OutputPlace place = outputPlace(options.output, found.oneNamedScore);
  // The type asked for: by -t, or by the extension of the one output.
  std::optional<PlayFormat> asked = options.to;
  if (!asked && place.toFile) asked = typeOfExtension(place.file);
  const PlayFormat type = asked.value_or(PlayFormat::Wav);
  for (PlayItem& item : found.items) {
    if (!item.subject || !item.error.empty()) continue;
    item.type = type;
    if (item.subject->kind == FileKind::Midi) {
      item.error = "a MIDI file, not a MUS score (scoreconv -t mus makes one of it)";
      continue;
    }
    if (item.subject->kind != FileKind::Score) {
      item.error = "not a MUS score";
      continue;
    }
    nameOutput(item, place, std::string(extensionOf<PlayFormat>(kPlayFormats, type)));
  }
  settleOutputs(found, place, options.force);
  return std::move(found.items);
}

}  // namespace scorevue
