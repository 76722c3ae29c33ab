// The notes of a rendering's limits.
#include "timeline/rendering_limits.h"

#include <array>

#include "text/tick_time.h"

namespace scorevue::play {

// Records how a rendering met its limits in its Rendering: notes for a cut loop or end, a mark for
// an empty stretch, and at the close the stage's frame count or its failure. SteppedRender calls
// finishRendering after its last step.
std::string timeText(std::uint64_t milliseconds) {
  std::array<char, kMaxTimeText> text{};
  return {text.data(), writeMillisecondsTime(text.data(), milliseconds)};
}

void noteLoopCut(const RenderOptions& options, Rendering& rendering) {
  rendering.notes.push_back("played for its first " + timeText(options.longestMilliseconds) +
                            ", the longest a loop is played");
}

__extension__ bool settleEnd(unsigned __int128& end, unsigned __int128 from, unsigned __int128 longestEnd,
                             const RenderOptions& options, Rendering& rendering) {
  if (end > longestEnd) {
    end = longestEnd;
    // The note counts from the score's start: from 5000 ms with a longest of 60000 ms, it says
    // 1:05.000.
    rendering.notes.push_back("cut at " + timeText(options.fromMilliseconds + options.longestRenderingMilliseconds) +
                              ", the longest rendering");
  }
  // Tested after the cut; an end equal to `from` still passes.
  if (end >= from) return true;
  rendering.notes.push_back("nothing to render: --from is past the end of the music");
  rendering.nothing = true;
  rendering.rendered = true;
  return false;
}

void finishRendering(const OutputStage& stage, Rendering& rendering) {
  if (stage.failed()) {
    rendering.sinkFailed = true;
    rendering.error = "cannot be written";
    return;
  }
  rendering.rendered = true;
  rendering.frames = stage.written();
}

}  // namespace scorevue::play
