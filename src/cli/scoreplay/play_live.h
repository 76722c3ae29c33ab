// scoreplay --play: each score played through the machine's sound output,
// in turn, with a line on a terminal that shows where it is
// ("D_RUNNIN  1:02 / 3:24  doom-1.9 opl3"); space pauses and plays on, n
// goes to the next score, q or Ctrl-C stops.
#pragma once

#include <cstdint>
#include <string>

#include "cli/common/gnu_tool.h"
#include "cli/scoreplay/play_render.h"
#include "cli/scoreplay_base/play_options.h"

namespace scorevue {

// 128 + SIGINT, as a shell reports a run that Ctrl-C ended.
inline constexpr int kLiveInterrupted = 130;

// The position line: the name, the time played and the whole, the synth.
std::string positionText(const std::string& name, std::uint64_t playedMilliseconds, std::uint64_t wholeMilliseconds,
                         const std::string& synth, bool paused);

int playLive(const PlayOptions& options, const PlaySetup& shared, ToolStreams streams);

}  // namespace scorevue
