// Converting the planned subjects on worker threads, printing each one's
// lines in argument order.
#include "cli/scoreconv/conv_run.h"

#include <algorithm>
#include <cstdio>

#include "cli/common/output_target.h"
#include "cli/scoreconv/conv_convert.h"
#include "cli/scoreconv/conv_options.h"
#include "cli/scoreconv/conv_pk3.h"
#include "cli/scoreconv/conv_plan.h"
#include "jobs/job_count.h"
#include "jobs/ordered_jobs.h"

namespace scorevue {

int runScoreconv(int argc, char** argv, ToolStreams streams) {
  const std::optional<ConvOptions> options = parseConvOptions(argc, argv, streams.err);
  if (!options) return kConvBadUsage;
  if (options->help) return printText(streams.out, convUsage());
  if (options->version) return printVersion(streams.out, "scoreconv");

  if (refuseTerminal(streams.err, "scoreconv", options->output, streams.out)) return kConvBadUsage;
  const ConvPlan plan = planConversion(*options);
  if (!plan.usageError.empty()) {
    usageError(streams.err, "scoreconv", plan.usageError);
    return kConvBadUsage;
  }
  const unsigned jobs = jobsOrEveryCore(options->jobs);
  bool failed = false;
  bool noted = false;
  // The lumps for the archive, in argument order, written once at the end.
  std::vector<WadLumpIn> lumps;
  std::vector<std::vector<std::uint8_t>> lumpBytes;
  std::size_t done = 0;
  // One worker is no worker: the caller converts the items itself. The
  // lines come out in the plan's order, the same for any number of jobs.
  const std::size_t workers = jobs > 1 && plan.items.size() > 1 ? std::min<std::size_t>(jobs, plan.items.size()) : 0;
  runOrderedJobs<ConvOutcome>(
      plan.items.size(), static_cast<unsigned>(workers),
      [&](std::size_t i, std::size_t) { return convertItem(plan.items[i], *options, streams.out); },
      [&](const ConvOutcome& outcome) {
        std::fwrite(outcome.lines.data(), 1, outcome.lines.size(), streams.err);
        failed = failed || outcome.failed;
        noted = noted || outcome.noted;
        const PlannedItem& item = plan.items[done++];
        if (!outcome.failed && !item.lump.empty()) {
          lumps.push_back({item.lump, outcome.lump.size()});
          lumpBytes.push_back(outcome.lump);
        }
      });
  if (plan.wad && !lumps.empty()) {
    std::vector<std::string> paths;
    for (const WadLumpIn& lump : lumps) paths.push_back(lump.name);
    const std::string error = plan.wad->zip ? writeZipFile(plan.wad->path, paths, lumpBytes)
                                            : writeWadArchive(plan.wad->path, plan.replaceWad, lumps, lumpBytes);
    if (!error.empty()) {
      std::fprintf(streams.err, "%s: error: cannot be written: %s\n", plan.wad->path.c_str(), error.c_str());
      failed = true;
    }
  }
  std::fflush(streams.err);
  if (failed) return kNotConverted;
  return noted ? kNoted : kConverted;
}

}  // namespace scorevue
