// The two passes of a piano roll over the decoder's events: the first
// follows the notes for the extent, and marks points along the score; the
// second hands the stretches between the points to the picture.
#include "roll/draw_roll.h"

#include <algorithm>
#include <vector>

#include "channels/note_follower.h"
#include "roll/roll_extent.h"
#include "roll/roll_layout.h"
#include "roll/roll_picture.h"
#include "score/event_decoder.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

// The bytes between the points: a stretch's notes make about a megabyte of
// text at most, as dense as music comes.
constexpr std::uint64_t kStretchBytes = 16 * 1024;
// Past 512 MiB of score, the stretches grow instead, so that the points
// (about a kilobyte each) stay few.
constexpr std::size_t kMostPoints = 32768;

__extension__ using Wide = unsigned __int128;

std::uint64_t ticksOf(std::uint64_t milliseconds, std::uint32_t ticksPerSecond) {
  return milliseconds / 1000 * ticksPerSecond + milliseconds % 1000 * ticksPerSecond / 1000;
}

// Appends up to `count` bytes, fewer where the file ends first.
void readBytes(ScoreFile& file, std::uint64_t count, std::vector<std::uint8_t>& into) {
  while (count > 0) {
    if (file.available() == 0) {
      const int byte = file.readByte();
      if (byte == kEndOfFile) return;
      into.push_back(static_cast<std::uint8_t>(byte));
      --count;
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(file.available(), count));
    const std::uint8_t* at = file.buffered(n);
    into.insert(into.end(), at, at + n);
    file.skip(n);
    count -= n;
  }
}

}  // namespace

std::optional<RollPlan> planRoll(const ScoreOpener& open, const RollOptions& options) {
  RollPlan plan;
  plan.extent.fromTick = ticksOf(options.fromMilliseconds, options.ticksPerSecond);
  if (options.toMilliseconds) plan.extent.toTick = ticksOf(*options.toMilliseconds, options.ticksPerSecond);
  const std::unique_ptr<ScoreFile> file = open();
  if (!file) return std::nullopt;
  const std::optional<ScoreHeader> header = readScoreHeader(*file);
  if (!header) return std::nullopt;
  EventDecoder decoder(*file, header->scoreStart, DecodeUntil::EndOfScore);
  const auto follower = std::make_unique<NoteFollower<RollExtent>>(plan.extent, options.channels);
  follower->markEvery(kStretchBytes, plan.points, kMostPoints);
  decoder.decode(*follower);
  follower->finish();
  plan.endTick = follower->endTick();
  plan.stopOffset = follower->stopOffset();
  return plan;
}

bool fromPastTheEnd(const RollPlan& plan, const RollOptions& options) {
  // Exactly, in thousandths of a tick: neither side is rounded.
  return static_cast<Wide>(options.fromMilliseconds) * options.ticksPerSecond > static_cast<Wide>(plan.endTick) * 1000;
}

void drawPlannedRoll(const ScoreOpener& open, std::string_view name, const RollOptions& options, const RollPlan& plan,
                     OutputBuffer& out) {
  const std::vector<FollowPoint>& points = plan.points;
  const RollLayout layout = layOutRoll(plan.extent, plan.endTick, options);
  // A score of real size is drawn in one stretch, here: no thread is worth it.
  const bool oneStretch = points.size() <= options.oneStretchUpTo;
  RollPicture picture(out, layout, plan.extent, oneStretch ? 1 : points.size());
  picture.begin(name, plan.endTick);
  const std::unique_ptr<ScoreFile> file = open();
  if (file && !points.empty() && oneStretch) {
    picture.onlyStretch(*file, points.front(), options.channels);
  } else if (file && !points.empty()) {
    file->seek(points.front().offset);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const bool last = i + 1 == points.size();
      const std::uint64_t until = last ? plan.stopOffset : points[i + 1].offset;
      std::vector<std::uint8_t> bytes;
      readBytes(*file, until - points[i].offset, bytes);
      picture.stretch(std::move(bytes), points[i], last, options.channels);
    }
  }
  picture.end();
}

bool drawRoll(const ScoreOpener& open, std::string_view name, const RollOptions& options, OutputBuffer& out) {
  const std::optional<RollPlan> plan = planRoll(open, options);
  if (!plan) return false;
  drawPlannedRoll(open, name, options, *plan, out);
  return true;
}

}  // namespace scorevue
