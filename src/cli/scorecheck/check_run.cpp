// Checking the subjects on worker threads, printing in argument order.
#include "cli/scorecheck/check_run.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "check/report_json.h"
#include "check/report_text.h"
#include "cli/common/gnu_tool.h"
#include "cli/scorecheck/check_midi.h"
#include "cli/scorecheck/check_options.h"
#include "jobs/job_count.h"
#include "jobs/ordered_jobs.h"
#include "subjects/subjects.h"

namespace scorevue {
namespace {

constexpr std::uint64_t kHelpedSize = 4 << 20;

struct Outcome {
  std::string text;
  bool found = false;   // a finding at or above the severity
  bool notMus = false;  // the subject is no score
  bool failed = false;  // it could not be opened
};

void complain(std::FILE* err, const std::string& name, const std::string& what) {
  std::fprintf(err, "scorecheck: %s: %s\n", name.c_str(), what.c_str());
}

void tally(Outcome& outcome, const CheckOptions& options, const ScoreReport& report) {
  for (const Finding& finding : report.findings) {
    if (finding.check == Check::NotMus) outcome.notMus = true;
    if (reported(options.report, finding)) outcome.found = true;
  }
}

// A MIDI subject, checked as the score its conversion makes (never long
// enough in memory to want a helper thread).
Outcome checkMidiSubject(const Subject& subject, const ByteSource& bytes, const CheckOptions& options,
                         ScoreChecker& checker, std::FILE* err) {
  Outcome outcome;
  const std::optional<MidiChecked> checked = checkMidi(bytes, options.report.ticksPerSecond, options.settings, checker);
  if (!checked) {
    complain(err, subject.name, "cannot be read");
    outcome.failed = true;
    return outcome;
  }
  tally(outcome, options, checked->report);
  if (options.format == ReportFormat::Json)
    appendJsonReport(outcome.text, subject.name, checked->report, options.report, &checked->source);
  else
    appendTextReport(outcome.text, subject.name, checked->report, options.report, &checked->source);
  return outcome;
}

// `helped`: a long score may be checked on two threads, as there are cores
// for them.
Outcome checkSubject(const Subject& subject, const CheckOptions& options, bool helped, ScoreChecker& checker,
                     std::FILE* err) {
  Outcome outcome;
  const LoadedBytes loaded = subject.load();
  if (subject.kind == FileKind::Midi && loaded.bytes)
    return checkMidiSubject(subject, *loaded.bytes, options, checker, err);
  std::unique_ptr<ScoreFile> file = loaded.bytes ? loaded.bytes->open() : nullptr;
  if (!file) {
    complain(err, subject.name, loaded.bytes ? "cannot be opened" : loaded.error);
    outcome.failed = true;
    return outcome;
  }
  CheckSettings settings = options.settings;
  settings.helper = helped && loaded.bytes->size() >= kHelpedSize;
  const ScoreReport report = checker.check(*file, settings);
  tally(outcome, options, report);
  if (options.format == ReportFormat::Json)
    appendJsonReport(outcome.text, subject.name, report, options.report);
  else
    appendTextReport(outcome.text, subject.name, report, options.report);
  return outcome;
}

// Workers take the subjects in turn; the caller prints each outcome as soon
// as all before it are printed, so the output is the same for any number
// of workers.
class Checking {
 public:
  Checking(const std::vector<Subject>& subjects, const CheckOptions& options, std::FILE* err)
      : subjects_(subjects), options_(options), err_(err) {}

  template <class Print>
  void run(unsigned jobs, Print print) {
    // One worker is no worker: the caller checks the subjects itself.
    const std::size_t count = jobs > 1 && subjects_.size() > 1 ? std::min<std::size_t>(jobs, subjects_.size()) : 0;
    // A helper thread beside each worker only where each pair has two cores:
    // its two sides wait for each other, which a busy core makes slow.
    const bool helped = jobs >= 2 * std::max<std::size_t>(count, 1);
    std::vector<ScoreChecker> checkers(std::max<std::size_t>(count, 1));  // one for each worker
    runOrderedJobs<Outcome>(
        subjects_.size(), static_cast<unsigned>(count),
        [&](std::size_t i, std::size_t worker) {
          return checkSubject(subjects_[i], options_, helped, checkers[worker], err_);
        },
        [&](const Outcome& outcome) { print(outcome); });
  }

 private:
  const std::vector<Subject>& subjects_;
  const CheckOptions& options_;
  std::FILE* err_;
};

void listChecks(std::FILE* out) {
  for (const CheckInfo& info : kChecks)
    std::fprintf(out, "%-21s %-8s %.*s\n", std::string(info.name).c_str(),
                 std::string(severityName(info.severity)).c_str(), static_cast<int>(info.description.size()),
                 info.description.data());
}

}  // namespace

int runScorecheck(int argc, char** argv, ToolStreams streams) {
  std::FILE* const out = streams.out;
  std::FILE* const err = streams.err;
  const std::optional<CheckOptions> options = parseCheckOptions(argc, argv, err);
  if (!options) return kBadUsage;
  if (options->help) return printText(out, checkUsage());
  if (options->version) return printVersion(out, "scorecheck");
  if (options->listChecks) {
    listChecks(out);
    return std::fflush(out) == 0 ? kNothingFound : kUnreadable;
  }

  const FoundSubjects found = findSubjects(options->files, true);
  for (const SubjectMessage& message : found.messages) complain(err, message.name, message.message);
  bool anyFound = false;
  bool unreadable = found.unreadable;
  CheckOptions resolved = *options;
  resolved.jobs = jobsOrEveryCore(options->jobs);
  Checking checking(found.subjects, resolved, err);
  checking.run(resolved.jobs, [&](const Outcome& outcome) {
    std::fwrite(outcome.text.data(), 1, outcome.text.size(), out);
    anyFound = anyFound || outcome.found;
    unreadable = unreadable || outcome.notMus || outcome.failed;
  });
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "scorecheck: cannot write the output\n");
    return kUnreadable;
  }
  // Nothing to check at all is no success: the user cannot tell it ran.
  if (unreadable || found.subjects.empty()) return kUnreadable;
  return anyFound ? kFound : kNothingFound;
}

}  // namespace scorevue
