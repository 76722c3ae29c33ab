// One planned subject rendered into its output: the notes, or the error
// that left nothing written for it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/scoreplay/play_tags.h"
#include "cli/scoreplay_base/play_options.h"
#include "cli/scoreplay_base/play_plan.h"
#include "cli/scoreplay_base/play_report.h"
#include "opl/genmidi_bank.h"
#include "timeline/playback_synth.h"
#include "timeline/render_score.h"

namespace scorevue {

// What every rendering of a run shares: the bank (FM) or the SoundFont's
// path; and the item's own tags.
struct PlaySetup {
  std::shared_ptr<const opl::GenmidiBank> bank;  // for this item, FM synths
  std::string soundfont;                         // the SoundFont synth
  ScoreTags tags;
};

// Debian's default General MIDI SoundFont, where one is installed.
inline constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/default-GM.sf2";

bool exists(const std::string& path);

// Why a file is no SoundFont to load, in the system's words or by its
// first bytes; empty when it is one. The synthesizer's loader is not given
// what is plainly no SoundFont.
std::string unfitSoundfont(const std::string& path);

// The synthesizer the options ask for, or none, with why in `error`.
std::unique_ptr<play::PlaybackSynth> makeSynth(const PlayOptions& options, const PlaySetup& setup, std::string& error);

// `out` is standard output, for an item whose output is kStandardOutputName.
PlayOutcome renderItem(const PlayItem& item, const PlayOptions& options, const PlaySetup& setup, std::FILE* out);

}  // namespace scorevue
