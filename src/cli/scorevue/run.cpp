// The phases of a run in their fixed order, and the exit status.
#include "cli/scorevue/run.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "cli/scorevue/arguments.h"
#include "cli/scorevue/exit_status.h"
#include "cli/scorevue/list_events.h"
#include "cli/scorevue/open_lump.h"
#include "cli/scorevue/run_options.h"
#include "listing/header_listing.h"
#include "score/score_header.h"
#include "stats/usage_report.h"
#include "text/print_format.h"

namespace scorevue {
namespace {

// Carries one run from the banner to its exit status. runScorevue writes the banner, has listScore
// parse, open, check and list, and then flushes the buffer. In listScore a phase that fails
// returns its own status at once, so later phases can rely on what earlier ones set up. The
// listing and most messages share one buffer, while the banner, the archive hint and the write
// failure go straight to errorFd.
void writeError(int errorFd, std::string_view text) {
  if (errorFd == kNoErrorStream) return;
  [[maybe_unused]] const ssize_t ignored = ::write(errorFd, text.data(), text.size());
}

int listScore(std::span<const std::string_view> arguments, OutputBuffer& out, int errorFd, const RunTuning& tuning) {
  RunOptions options;
  // Any nonzero status ends the run before a file is opened. The code below dereferences
  // options.fileName, so a zero status has to mean that a name was set.
  if (const int status = parseArguments(arguments, options, out)) return status;

  const NamedScore opened = tuning.subject != nullptr
                                ? openSubjectScore(*tuning.subject, tuning.blockSize, tuning.scoreInMemory)
                                : openNamedScore(options.typedFileName, tuning.blockSize, tuning.scoreInMemory);
  if (!opened.file) {
    print<"Can't open file %s\n">(out, *options.fileName);
    return kCantOpen;
  }
  ScoreFile& file = *opened.file;  // closed on every path from here
  const std::optional<ScoreHeader> header = readScoreHeader(file);
  if (!header) {
    // An archive: how to name one of its scores.
    if (const auto hint = archiveHint(opened.subject, *options.fileName)) writeError(errorFd, *hint);
    print<"Bad file.\n">(out);
    return kBadFile;
  }
  const InstrumentList instruments = readInstrumentList(file, *header);
  if (!options.noHeader) listHeader(*header, instruments, *options.fileName, out);

  UsageTables usage;
  // The tables are filled during this pass, so the statistics can only be printed after it.
  listEvents(file, *header, options.listing, out, options.statistics ? &usage : nullptr, tuning.linesBeforeKeeping);
  if (options.statistics) printUsageStatistics(usage, options.listing.time, out);
  return kListed;
}

}  // namespace

int runScorevue(std::span<const std::string_view> arguments, OutputBuffer& out, int errorFd, const RunTuning& tuning) {
  writeError(errorFd, kListingBanner);
  const int status = listScore(arguments, out, errorFd, tuning);
  if (!out.flush()) {
    // Output that was not written is a failure, whatever else happened.
    writeError(errorFd, "Can't write output\n");
    return kCantWrite;
  }
  return status;
}

}  // namespace scorevue
