// The two passes of a piano roll over the decoder's events.
#include "roll/draw_roll.h"

#include "channels/note_follower.h"
#include "roll/roll_extent.h"
#include "roll/roll_layout.h"
#include "roll/roll_picture.h"
#include "score/event_decoder.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

// Runs the note follower over the score's events into `sink`; the end of
// the score in ticks, or none for a file that is no score.
template <class Consumer>
std::optional<std::uint64_t> decodeInto(ScoreFile& file, Consumer& consumer) {
  const std::optional<ScoreHeader> header = readScoreHeader(file);
  if (!header) return std::nullopt;
  EventDecoder decoder(file, header->scoreStart);
  decoder.decode(consumer);
  consumer.finish();
  return consumer.endTick();
}

template <class Sink>
std::optional<std::uint64_t> follow(ScoreFile& file, std::uint16_t channels, Sink& sink) {
  const auto follower = std::make_unique<NoteFollower<Sink>>(sink, channels);
  return decodeInto(file, *follower);
}

}  // namespace

bool drawRoll(const ScoreOpener& open, std::string_view name, const RollOptions& options, OutputBuffer& out) {
  RollExtent extent;
  extent.fromTick = options.fromMilliseconds / 1000 * options.ticksPerSecond +
                    options.fromMilliseconds % 1000 * options.ticksPerSecond / 1000;
  if (options.toMilliseconds)
    extent.toTick = *options.toMilliseconds / 1000 * options.ticksPerSecond +
                    *options.toMilliseconds % 1000 * options.ticksPerSecond / 1000;
  std::optional<std::uint64_t> endTick;
  {
    const std::unique_ptr<ScoreFile> file = open();
    if (!file) return false;
    if (options.fromMilliseconds == 0 && !options.toMilliseconds) {
      PlayExtent plays(extent, options.channels);
      endTick = decodeInto(*file, plays);
    } else {
      endTick = follow(*file, options.channels, extent);
    }
  }
  if (!endTick) return false;
  const RollLayout layout = layOutRoll(extent, *endTick, options);
  RollPicture picture(out, layout, extent);
  picture.begin(name, *endTick);
  const std::unique_ptr<ScoreFile> file = open();
  if (file) follow(*file, options.channels, picture);
  picture.end();
  return true;
}

}  // namespace scorevue
