// One planned subject's register log: made, and written to a file that
// appears only when whole, or to standard output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/scoreplay_base/play_options.h"
#include "cli/scoreplay_base/play_plan.h"
#include "cli/scoreplay_base/play_report.h"
#include "opl/genmidi_bank.h"
#include "reglog/register_log.h"
#include "timeline/render_score.h"

namespace scorevue {

// The names a log carries: the score's, its archive's (the file's own
// name, without its folders), this program's, and how it was played.
reglog::LogTags logTags(const PlayItem& item, const play::RenderOptions& options);

// The log of the score `open` opens, carrying `tags`, the notes said
// after `midiNotes`.
PlayOutcome writeLog(const PlayItem& item, reglog::LogFormat format, const PlayOptions& options,
                     const opl::GenmidiBank& bank, const reglog::LogTags& tags, const play::ScoreOpener& open,
                     const std::vector<std::string>& midiNotes, std::FILE* out);

// The log of an item that has a subject: its score read (a MIDI file as
// the game's), then written as writeLog writes it. `out` is standard
// output, for an item whose output is kStandardOutputName.
PlayOutcome logItem(const PlayItem& item, reglog::LogFormat format, const PlayOptions& options,
                    const opl::GenmidiBank& bank, const reglog::LogTags& tags, std::FILE* out);

}  // namespace scorevue
