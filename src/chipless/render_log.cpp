// The log's timeline, driver and writer put together.
#include "chipless/render_log.h"

#include "chipless/log_playback.h"
#include "timeline/score_clock.h"

namespace scorevue::play {
namespace {

// The renderer's frames, which a log has no use for.
class DroppedFrames final : public FrameSink {
 public:
  bool write(std::span<const float> /*stereo*/) override { return true; }
};

}  // namespace

LogRendering renderLog(const ScoreOpener& open, const RenderOptions& options, const opl::GenmidiBank& bank,
                       reglog::LogFormat format, const reglog::LogTags& tags) {
  LogRendering result;
  const std::uint32_t rate = reglog::logRate(format);
  RenderOptions timeline = options;
  timeline.sampleRate = rate;
  timeline.fadeMilliseconds = 0;
  // No frame is kept: the stage has nothing to do on a thread of its own.
  timeline.outputThread = false;
  const bool looping = options.loops > 1 && reglog::holdsLoop(format);
  if (looping) timeline.loops = 1;
  const opl::DriverOptions driver = driverOptions(timeline);

  const reglog::LogChips chips{driver.mode == opl::OplMode::Opl3, driver.chips};
  const std::unique_ptr<reglog::RegisterLog> log = reglog::makeRegisterLog(format, chips, tags);
  if (!log->error().empty()) {
    result.rendering.error = log->error();
    return result;
  }
  const ScoreClock clock(timeline.ticksPerSecond, timeline.fromMilliseconds);
  LogPlayback synth(bank, driver, rate, clock.framesBeforeFrom(rate), *log, looping, !timeline.swappedStereo);
  DroppedFrames frames;
  result.rendering = renderScore(open, timeline, synth, frames);
  // Nothing to render is no log at all, as it is no sound file.
  if (!result.rendering.rendered || result.rendering.nothing) return result;

  const std::uint64_t tail = synth.stopped() && !looping ? kLogTailMilliseconds * rate / 1000 : 0;
  result.bytes = log->finish(synth.musicEnd() + tail);
  if (result.bytes.empty()) {
    result.rendering.rendered = false;
    result.rendering.error = log->error();
  }
  return result;
}

}  // namespace scorevue::play
