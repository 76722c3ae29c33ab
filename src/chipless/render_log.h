// A score's register log: the renderer's timeline (the same events, clock,
// stretch and cuts as a sound file's) driving the FM driver with no chip,
// its writes made into a VGM or DRO file's bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "opl/genmidi_bank.h"
#include "reglog/register_log.h"
#include "timeline/render_options.h"
#include "timeline/render_score.h"

namespace scorevue::play {

// After the last release, a log that does not loop waits this long, for
// the release tails, before it ends.
inline constexpr std::uint64_t kLogTailMilliseconds = 3000;

struct LogRendering {
  Rendering rendering;              // the notes; `rendered` false: `error` says why
  std::vector<std::uint8_t> bytes;  // none when `rendering.nothing`
};

// With loops above 1 a log that can loop holds the score once and says it
// loops from its start, just after the chip's set-up; its length is one
// pass. One that cannot holds every loop, as a sound file does. The
// options' sample rate and fade are no log's: its time unit is the
// format's, and nothing fades.
LogRendering renderLog(const ScoreOpener& open, const RenderOptions& options, const opl::GenmidiBank& bank,
                       reglog::LogFormat format, const reglog::LogTags& tags);

}  // namespace scorevue::play
