// The driver's writes into the log, at the renderer's time.
#include "chipless/log_playback.h"

#include <algorithm>

#include "opl/opl_registers.h"
#include "timeline/quiet_event.h"

namespace scorevue::play {

// Logs the driver's register writes against a clock that only render() moves, so events sent
// between two render calls share one time. The set-up writes go out before the loop mark, which
// keeps them out of the repeated part. The driver writes through stamped_, so that member must be
// built first.
LogPlayback::LogPlayback(const opl::GenmidiBank& bank, const opl::DriverOptions& options, std::uint32_t rate,
                         std::uint64_t framesBeforeFrom, reglog::RegisterLog& log, bool looping, bool sidesPutRight)
    : rate_(rate),
      before_(framesBeforeFrom),
      log_(log),
      looping_(looping),
      sidesPutRight_(sidesPutRight && options.mode == opl::OplMode::Opl3),
      stamped_(*this),
      driver_(bank, options, stamped_) {
  driver_.setUpChip();
  if (looping_) log_.markLoop();
}

std::uint8_t LogPlayback::sidesSwapped(std::uint16_t reg, std::uint8_t value) {
  const unsigned low = reg & 0xFF;
  if (low < opl::kFeedbackBase || low >= opl::kFeedbackBase + opl::kChannelsPerSet) return value;
  // Both output bits are cleared, then set crosswise: A alone becomes B alone, while both or
  // neither stay as they were.
  std::uint8_t swapped = value & static_cast<std::uint8_t>(~opl::kOutputBoth);
  if ((value & opl::kOutputA) != 0) swapped |= opl::kOutputB;
  if ((value & opl::kOutputB) != 0) swapped |= opl::kOutputA;
  return swapped;
}

void LogPlayback::quietEvent(const ScoreEvent& e) { playQuietly(driver_, e); }

void LogPlayback::stop() {
  if (stopped_) return;
  stopped_ = true;
  stoppedAt_ = now();
  if (!looping_) driver_.releaseAll();
}

void LogPlayback::render(float* stereo, std::size_t frames) {
  std::fill(stereo, stereo + 2 * frames, 0.0f);
  made_ += frames;
}

}  // namespace scorevue::play
