// Rendering the planned subjects on worker threads, printing each one's
// lines in argument order.
#include "cli/scoreplay/play_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "cli/scoreplay/play_bank.h"
#include "cli/scoreplay/play_options.h"
#include "cli/scoreplay/play_plan.h"
#include "cli/scoreplay/play_render.h"
#include "jobs/ordered_jobs.h"

namespace scorevue {
namespace {

// Debian's default General MIDI SoundFont, where one is installed.
constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr const char* kNoSoundfont = "no SoundFont: name one with --soundfont";

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

int runScoreplay(int argc, char** argv, ToolStreams streams) {
  const std::optional<PlayOptions> options = parsePlayOptions(argc, argv, streams.err);
  if (!options) return kPlayBadUsage;
  if (options->help) return printText(streams.out, playUsage());
  if (options->version) return printVersion(streams.out, "scoreplay");

  // What every score is played with, found before anything is written.
  PlaySetup shared;
  if (options->render.synth == play::SynthKind::SoundFont) {
    shared.soundfont = options->soundfont.value_or(kDefaultSoundfont);
    if (!options->soundfont && !exists(shared.soundfont)) {
      std::fprintf(streams.err, "scoreplay: error: %s\n", kNoSoundfont);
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

  std::vector<PlayItem> items = planPlaying(*options);
  std::vector<PlaySetup> setups(items.size(), shared);
  if (options->render.synth != play::SynthKind::SoundFont && !options->bank) {
    BankFinder finder;
    for (std::size_t i = 0; i < items.size(); ++i) {
      PlayItem& item = items[i];
      if (!item.subject || !item.error.empty()) continue;
      BankChoice choice = finder.forSubject(item.name);
      if (!choice.bank)
        item.error = choice.error;
      else
        setups[i].bank = std::move(choice.bank);
    }
  }

  const unsigned jobs = options->jobs != 0 ? options->jobs : std::max(1u, std::thread::hardware_concurrency());
  // One worker is no worker: the caller renders the items itself. The
  // lines come out in the plan's order, the same for any number of jobs.
  const std::size_t workers = jobs > 1 && items.size() > 1 ? std::min<std::size_t>(jobs, items.size()) : 0;
  bool failed = false;
  runOrderedJobs<PlayOutcome>(
      items.size(), static_cast<unsigned>(workers),
      [&](std::size_t i, std::size_t) { return renderItem(items[i], *options, setups[i], streams.out); },
      [&](const PlayOutcome& outcome) {
        std::fwrite(outcome.lines.data(), 1, outcome.lines.size(), streams.err);
        failed = failed || outcome.failed;
      });
  std::fflush(streams.err);
  return failed ? kNotRendered : kRendered;
}

}  // namespace scorevue
