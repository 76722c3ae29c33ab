// One planned subject rendered into its output: the notes, or the error
// that left nothing written for it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/scoreplay/play_options.h"
#include "cli/scoreplay/play_plan.h"
#include "opl/genmidi_bank.h"
#include "play/render_score.h"

namespace scorevue {

// What every rendering of a run shares: the bank (FM) or the SoundFont's path.
struct PlaySetup {
  std::shared_ptr<const opl::GenmidiBank> bank;  // for this item, FM synths
  std::string soundfont;                         // the SoundFont synth
};

struct PlayOutcome {
  bool failed = false;   // not rendered, or not written: `lines` has the error
  bool nothing = false;  // nothing to render (--from past the end): nothing written, `lines` has the note
  std::string lines;     // "NAME: note: ..." and "NAME: error: ..." lines, as printed
};

// What is said of a score with an event on a channel its header does not
// name, when that plays as percussion: "channel 3 is outside the header's 2
// primary channels and plays as percussion, ...".
std::string outsideChannelNote(const play::OutsideChannel& outside);

// `out` is standard output, for an item whose output is kStandardOutputName.
PlayOutcome renderItem(const PlayItem& item, const PlayOptions& options, const PlaySetup& setup, std::FILE* out);

}  // namespace scorevue
