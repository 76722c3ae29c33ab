// A planned subject's bytes as the renderer reads them: kept whole, since
// each loop reads the score from its start; and, for the FM driver and the
// register logs, a MIDI file made the score the game made of it, with its
// notes, and the score checked to be one. Or the failure that leaves
// nothing made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/scoreplay_base/play_plan.h"
#include "cli/scoreplay_base/play_report.h"
#include "subjects/byte_source.h"

namespace scorevue {

struct ItemScore {
  std::optional<ByteSource> bytes;     // none: `failure` says why
  std::vector<std::string> midiNotes;  // what the game's conversion of a MIDI file noted
  std::optional<PlayOutcome> failure;
};

// The item's bytes, kept whole (a stream up to 64 MiB).
ItemScore keptBytes(const PlayItem& item);

// The MUS score the FM driver plays of the item's kept bytes.
ItemScore driverScore(const PlayItem& item, ItemScore kept, const PlayOptions& options);

}  // namespace scorevue
