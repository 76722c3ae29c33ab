// Rendering the planned subjects on worker threads, printing each one's
// lines in argument order.
#include "cli/scoreplay/play_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "audio/soundfont_synth.h"
#include "cli/common/gnu_tool.h"
#include "cli/common/output_target.h"
#include "cli/common/progress_line.h"
#include "cli/scoreplay/music_pack.h"
#include "cli/scoreplay/play_render.h"
#include "cli/scoreplay_base/play_bank.h"
#include "cli/scoreplay_base/play_formats.h"
#include "cli/scoreplay_base/play_options.h"
#include "cli/scoreplay_base/play_plan.h"
#ifdef SCOREPLAY_HAVE_SDL2
#include "cli/scoreplay/play_live.h"
#endif
#include "cli/scoreplay/play_tags.h"
#include "jobs/job_count.h"
#include "jobs/ordered_jobs.h"

namespace scorevue {
namespace {

constexpr const char* kNoSoundfont = "no SoundFont: name one with --soundfont";

// What is said of the bank an item was rendered with.
struct BankNote {
  std::string name;  // the archive, or "scoreplay" for files in none
  std::string text;  // empty: nothing to say (--bank named it, or the SoundFont synth)
};

}  // namespace

int runScoreplay(int argc, char** argv, ToolStreams streams) {
  std::optional<PlayOptions> options = parsePlayOptions(argc, argv, streams.err);
  if (!options) return kPlayBadUsage;
  if (options->help) return printText(streams.out, playUsage());
  if (options->version) return printVersion(streams.out, "scoreplay");

  if (refuseTerminal(streams.err, "scoreplay", options->output, streams.out)) return kPlayBadUsage;

  // What every score is played with, found before anything is written.
  PlaySetup shared;
  if (options->render.synth == play::SynthKind::SoundFont) {
    shared.soundfont = options->soundfont.value_or(kDefaultSoundfont);
    if (!options->soundfont && !exists(shared.soundfont)) {
      std::fprintf(streams.err, "scoreplay: error: %s\n", kNoSoundfont);
      return kNotRendered;
    }
    if (const std::string unfit = unfitSoundfont(shared.soundfont); !unfit.empty()) {
      std::fprintf(streams.err, "scoreplay: error: %s: %s\n", shared.soundfont.c_str(), unfit.c_str());
      return kNotRendered;
    }
  } else if (options->bank) {
    const BankChoice named = readNamedBank(*options->bank);
    if (!named.bank) {
      std::fprintf(streams.err, "scoreplay: error: %s\n", named.error.c_str());
      return kNotRendered;
    }
    shared.bank = named.bank;
  }

  if (options->pack) return makeMusicPack(*options, shared, streams);
#ifdef SCOREPLAY_HAVE_SDL2
  if (options->live) return playLive(*options, shared, streams);
#endif

  PlayPlan plan = planPlaying(*options);
  if (!plan.usageError.empty()) {
    usageError(streams.err, "scoreplay", plan.usageError);
    return kPlayBadUsage;
  }
  options->render.sampleRate = outputRate(plan.type, *options);
  std::vector<PlayItem>& items = plan.items;
  std::vector<PlaySetup> setups(items.size(), shared);
  // What each item's ENCODER tag names as its bank.
  const std::string sharedBank = options->render.synth == play::SynthKind::SoundFont
                                     ? shared.soundfont.substr(shared.soundfont.rfind('/') + 1)
                                     : options->bank.value_or(std::string());
  std::vector<std::string> banks(items.size(), sharedBank);
  // Which bank was found for each archive's scores (and for the files in
  // none), said with the first of them rendered: "ARCHIVE: note: ...".
  std::vector<BankNote> bankNotes(items.size());
  if (options->render.synth != play::SynthKind::SoundFont && !options->bank) {
    BankFinder finder;
    for (std::size_t i = 0; i < items.size(); ++i) {
      PlayItem& item = items[i];
      if (!item.subject || !item.error.empty()) continue;
      BankFinder::Found found = finder.forSubject(item.name);
      if (!found.choice.bank) {
        item.error = found.choice.error;
        continue;
      }
      setups[i].bank = std::move(found.choice.bank);
      banks[i] = found.choice.source;
      bankNotes[i] = {found.archive.empty() ? std::string("scoreplay") : found.archive,
                      "instrument bank " + found.choice.source};
    }
  }

  const std::vector<ScoreTags> tags = tagsOfItems(items, *options, banks);
  for (std::size_t i = 0; i < items.size(); ++i) setups[i].tags = tags[i];

  const unsigned jobs = jobsOrEveryCore(options->jobs);
  // One worker is no worker: the caller renders the items itself. The
  // lines come out in the plan's order, the same for any number of jobs.
  const std::size_t workers = jobs > 1 && items.size() > 1 ? std::min<std::size_t>(jobs, items.size()) : 0;
  bool failed = false;
  bool nothing = false;
  std::size_t taken = 0;  // the outcomes come in the plan's order
  std::set<std::string> banksSaid;
  ProgressLine progress(streams.err, !options->quiet, items.size());
  runOrderedJobs<PlayOutcome>(
      items.size(), static_cast<unsigned>(workers),
      [&](std::size_t i, std::size_t) {
        progress.started(items[i].name);
        PlayOutcome outcome = renderItem(items[i], *options, setups[i], streams.out);
        progress.finished();
        return outcome;
      },
      [&](const PlayOutcome& outcome) {
        const BankNote& bank = bankNotes[taken++];
        std::string lines;
        if (!outcome.failed && !outcome.nothing && !options->quiet && !bank.text.empty() &&
            banksSaid.insert(bank.name).second)
          addMessageLine(lines, bank.name, "note", bank.text);
        progress.print(lines + outcome.lines);
        failed = failed || outcome.failed;
        nothing = nothing || outcome.nothing;
      });
  progress.end();
  std::fflush(streams.err);
  if (failed) return kNotRendered;
  return nothing ? kNothingRendered : kRendered;
}

}  // namespace scorevue
