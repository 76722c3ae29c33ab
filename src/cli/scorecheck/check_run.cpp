// Checking the subjects on worker threads, printing in argument order.
#include "cli/scorecheck/check_run.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "check/report_json.h"
#include "check/report_text.h"
#include "cli/common/gnu_tool.h"
#include "cli/scorecheck/check_midi.h"
#include "cli/scorecheck/check_options.h"
#include "jobs/job_count.h"
#include "jobs/ordered_jobs.h"
#include "opl/genmidi_bank.h"
#include "subjects/subjects.h"

namespace scorevue {
namespace {

constexpr std::uint64_t kHelpedSize = 4 << 20;

// What an argument stands for, in argument and archive order: a subject to
// check, or a message of what could not be read or held no score.
struct Entry {
  std::optional<Subject> subject;
  SubjectMessage message;
};

struct Outcome {
  std::string text;      // the report, and in JSON the line of what was not checked
  std::string messages;  // for standard error
  bool found = false;    // a finding at or above the severity
  bool notMus = false;   // the subject is no score
  bool failed = false;   // it could not be opened
  bool checked = false;  // a score was checked
};

// Says on standard error, and in JSON on standard output too, what was not
// checked and why.
void addUnchecked(Outcome& outcome, const CheckOptions& options, const std::string& name, UncheckedKind kind,
                  const std::string& what) {
  outcome.messages += "scorecheck: " + name + ": " + what + "\n";
  if (options.format == ReportFormat::Json) appendJsonUnchecked(outcome.text, name, kind, what);
}

Outcome failure(const CheckOptions& options, const std::string& name, const std::string& what) {
  Outcome outcome;
  outcome.failed = true;
  addUnchecked(outcome, options, name, UncheckedKind::Error, what);
  return outcome;
}

Outcome messageOutcome(const CheckOptions& options, const SubjectMessage& message) {
  if (message.unreadable) return failure(options, message.name, message.message);
  Outcome outcome;
  addUnchecked(outcome, options, message.name, UncheckedKind::Note, message.message);
  return outcome;
}

// Whether the bytes are an FM instrument bank (a GENMIDI lump, an OP2 file),
// which is named directly more often than any other file that is no score.
bool isInstrumentBank(const ByteSource& bytes) {
  const std::vector<std::uint8_t> first = bytes.firstBytes(opl::kGenmidiHeader.size());
  return std::equal(opl::kGenmidiHeader.begin(), opl::kGenmidiHeader.end(), first.begin(), first.end(),
                    [](char want, std::uint8_t got) { return static_cast<std::uint8_t>(want) == got; });
}

void tally(Outcome& outcome, const CheckOptions& options, const ScoreReport& report) {
  outcome.checked = true;
  for (const Finding& finding : report.findings) {
    if (finding.check == Check::NotMus) outcome.notMus = true;
    if (reported(options.report, finding)) outcome.found = true;
  }
}

// A MIDI subject, checked as the score its conversion makes (never long
// enough in memory to want a helper thread).
Outcome checkMidiSubject(const Subject& subject, const ByteSource& bytes, const CheckOptions& options,
                         ScoreChecker& checker) {
  const std::optional<MidiChecked> checked = checkMidi(bytes, options.report.ticksPerSecond, options.settings, checker);
  if (!checked) return failure(options, subject.name, "cannot be read");
  Outcome outcome;
  tally(outcome, options, checked->report);
  if (options.format == ReportFormat::Json)
    appendJsonReport(outcome.text, subject.name, checked->report, options.report, &checked->source);
  else
    appendTextReport(outcome.text, subject.name, checked->report, options.report, &checked->source);
  return outcome;
}

// `helped`: a long score may be checked on two threads, as there are cores
// for them.
Outcome checkSubject(const Subject& subject, const CheckOptions& options, bool helped, ScoreChecker& checker) {
  const LoadedBytes loaded = subject.load();
  if (subject.kind == FileKind::Midi && loaded.bytes) return checkMidiSubject(subject, *loaded.bytes, options, checker);
  if (subject.kind == FileKind::Other && loaded.bytes && isInstrumentBank(*loaded.bytes)) {
    Outcome outcome;
    addUnchecked(outcome, options, subject.name, UncheckedKind::Note,
                 "an instrument bank (GENMIDI), not a MUS score: nothing to check");
    return outcome;
  }
  std::unique_ptr<ScoreFile> file = loaded.bytes ? loaded.bytes->open() : nullptr;
  if (!file) return failure(options, subject.name, loaded.bytes ? "cannot be opened" : loaded.error);
  CheckSettings settings = options.settings;
  settings.helper = helped && loaded.bytes->size() >= kHelpedSize;
  const ScoreReport report = checker.check(*file, settings);
  Outcome outcome;
  tally(outcome, options, report);
  if (options.format == ReportFormat::Json)
    appendJsonReport(outcome.text, subject.name, report, options.report);
  else
    appendTextReport(outcome.text, subject.name, report, options.report);
  return outcome;
}

// Workers take the entries in turn; the caller prints each outcome as soon
// as all before it are printed, so the output is the same for any number
// of workers.
class Checking {
 public:
  Checking(const std::vector<Entry>& entries, const CheckOptions& options) : entries_(entries), options_(options) {}

  template <class Print>
  void run(unsigned jobs, Print print) {
    // One worker is no worker: the caller checks the subjects itself.
    const std::size_t count = jobs > 1 && entries_.size() > 1 ? std::min<std::size_t>(jobs, entries_.size()) : 0;
    // A helper thread beside each worker only where each pair has two cores:
    // its two sides wait for each other, which a busy core makes slow.
    const bool helped = jobs >= 2 * std::max<std::size_t>(count, 1);
    std::vector<ScoreChecker> checkers(std::max<std::size_t>(count, 1));  // one for each worker
    runOrderedJobs<Outcome>(
        entries_.size(), static_cast<unsigned>(count),
        [&](std::size_t i, std::size_t worker) {
          const Entry& entry = entries_[i];
          if (!entry.subject) return messageOutcome(options_, entry.message);
          return checkSubject(*entry.subject, options_, helped, checkers[worker]);
        },
        [&](const Outcome& outcome) { print(outcome); });
  }

 private:
  const std::vector<Entry>& entries_;
  const CheckOptions& options_;
};

// Each argument's messages (a damaged archive, one that held no score)
// before its subjects.
std::vector<Entry> findEntries(const std::vector<std::string>& files) {
  std::vector<Entry> entries;
  for (const std::string& file : files) {
    FoundSubjects found = findSubjects({file}, true);
    for (SubjectMessage& message : found.messages) entries.push_back({std::nullopt, std::move(message)});
    for (Subject& subject : found.subjects) entries.push_back({std::move(subject), {}});
  }
  return entries;
}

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

  const std::vector<Entry> entries = findEntries(options->files);
  bool anyFound = false;
  bool unreadable = false;
  bool anyChecked = false;
  CheckOptions resolved = *options;
  resolved.jobs = jobsOrEveryCore(options->jobs);
  Checking checking(entries, resolved);
  checking.run(resolved.jobs, [&](const Outcome& outcome) {
    std::fwrite(outcome.messages.data(), 1, outcome.messages.size(), err);
    std::fwrite(outcome.text.data(), 1, outcome.text.size(), out);
    anyFound = anyFound || outcome.found;
    anyChecked = anyChecked || outcome.checked;
    unreadable = unreadable || outcome.notMus || outcome.failed;
  });
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "scorecheck: cannot write the output\n");
    return kUnreadable;
  }
  // Nothing checked at all is no success: the user cannot tell it ran.
  if (unreadable || !anyChecked) return kUnreadable;
  return anyFound ? kFound : kNothingFound;
}

}  // namespace scorevue
