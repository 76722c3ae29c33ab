// An item's bytes, and the score the driver plays of them.
#include "cli/scoreplay_base/play_score.h"

#include <cerrno>

#include "cli/common/midi_subject.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

// The most of a score on a pipe that is kept in memory to be played.
constexpr std::uint64_t kLargestStreamedScore = 64 << 20;

ItemScore failed(const PlayItem& item, const std::string& message) {
  ItemScore score;
  score.failure = ItemReport::failure(item.name, message);
  return score;
}

}  // namespace

ItemScore keptBytes(const PlayItem& item) {
  const LoadedBytes loaded = item.subject->load();
  if (!loaded.bytes) return failed(item, loaded.error);
  ItemScore kept;
  kept.bytes = loaded.bytes->keptWhole(kLargestStreamedScore);
  if (!kept.bytes && errno == EFBIG) return failed(item, "more than 64 MiB on a pipe: too large to play");
  if (!kept.bytes) return failed(item, "cannot be read");
  return kept;
}

ItemScore driverScore(const PlayItem& item, ItemScore kept, const PlayOptions& options) {
  if (kept.failure) return kept;
  if (item.subject->kind == FileKind::Midi) {
    std::optional<GameScore> game = midiAsTheGame(*kept.bytes, options.render.ticksPerSecond);
    if (!game) return failed(item, "cannot be read");
    if (!game->mus) return failed(item, "a MIDI file that cannot be read: " + game->error);
    kept.bytes = ByteSource::ofMemory(game->mus);
    kept.midiNotes = std::move(game->notes);
  }
  const std::unique_ptr<ScoreFile> file = kept.bytes->open();
  if (!file || !readScoreHeader(*file)) return failed(item, "not a MUS score");
  return kept;
}

}  // namespace scorevue
