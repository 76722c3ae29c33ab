// Which subjects are rendered, and the sound file each one is written to.
#include "cli/scoreplay_base/play_plan.h"

#include <algorithm>

#include "cli/scoreplay_base/play_formats.h"

namespace scorevue {

PlayPlan planPlaying(const PlayOptions& options) {
  FoundItems<PlayItem> found = findItems<PlayItem>(options.files, true);
  PlayPlan plan;
  const OutputPlace place = outputPlace(options.output, found, kPlayFormats, options.to);
  if (!place.usageError.empty()) {
    plan.usageError = place.usageError;
    return plan;
  }
  if (!place.refusal.empty()) refuseAll(found, place);
  // The type asked for: by -t, or by the extension of the one output.
  std::optional<PlayFormat> asked = options.to;
  if (!asked && place.toFile) asked = formatOfPath<PlayFormat>(kPlayFormats, place.file);
  const PlayFormat type = asked.value_or(PlayFormat::Wav);
  plan.type = type;
  const auto scores = static_cast<std::size_t>(std::count_if(
      found.items.begin(), found.items.end(), [](const PlayItem& item) { return item.subject.has_value(); }));
  plan.usageError = formatUsageError(type, options, scores);
  if (!plan.usageError.empty()) return plan;
  for (PlayItem& item : found.items) {
    if (!item.subject || !item.error.empty()) continue;
    item.type = type;
    // A MIDI file or lump plays as the score the game converted it to.
    if (item.subject->kind != FileKind::Score && item.subject->kind != FileKind::Midi) {
      item.error = "not a MUS score";
      continue;
    }
    nameOutput(item, place, std::string(extensionOf<PlayFormat>(kPlayFormats, type)));
  }
  settleOutputs(found, place, options.force);
  plan.items = std::move(found.items);
  return plan;
}

}  // namespace scorevue
