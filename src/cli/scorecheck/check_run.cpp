// Checking the subjects on worker threads, printing in argument order.
#include "cli/scorecheck/check_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "check/report_json.h"
#include "check/report_text.h"
#include "cli/scorecheck/check_options.h"
#include "cli/scorecheck/check_subjects.h"
#include "cli/common/version.h"
#include "jobs/ordered_jobs.h"

namespace scorevue {
namespace {

constexpr std::uint64_t kHelpedSize = 4 << 20;

struct Outcome {
  std::string text;
  bool found = false;   // a finding at or above the severity
  bool notMus = false;  // the subject is no score
  bool failed = false;  // it could not be opened
};

// `helped`: a long score may be checked on two threads, as there are cores
// for them.
Outcome checkSubject(const Subject& subject, const CheckOptions& options, bool helped, ScoreChecker& checker) {
  Outcome outcome;
  const int fd = subject.path.empty() ? ::dup(STDIN_FILENO) : ::open(subject.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "scorecheck: %s: cannot be opened\n", subject.name.c_str());
    outcome.failed = true;
    return outcome;
  }
  CheckSettings settings = options.settings;
  struct stat info {};
  std::uint64_t size = subject.size;
  if (size == kToTheEnd)
    size = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  settings.helper = helped && size >= kHelpedSize;
  ScoreFile file(fd, subject.start, subject.size);
  const ScoreReport report = checker.check(file, settings);
  for (const Finding& finding : report.findings) {
    if (finding.check == Check::NotMus) outcome.notMus = true;
    if (reported(options.report, finding)) outcome.found = true;
  }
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
  Checking(const std::vector<Subject>& subjects, const CheckOptions& options)
      : subjects_(subjects), options_(options) {}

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
          return checkSubject(subjects_[i], options_, helped, checkers[worker]);
        },
        [&](const Outcome& outcome) { print(outcome); });
  }

 private:
  const std::vector<Subject>& subjects_;
  const CheckOptions& options_;
};

void listChecks() {
  for (const CheckInfo& info : kChecks)
    std::printf("%-21s %-8s %.*s\n", std::string(info.name).c_str(), std::string(severityName(info.severity)).c_str(),
                static_cast<int>(info.description.size()), info.description.data());
}

}  // namespace

int runScorecheck(int argc, char** argv) {
  const std::optional<CheckOptions> options = parseCheckOptions(argc, argv);
  if (!options) return kBadUsage;
  if (options->help) {
    std::fputs(checkUsage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? kNothingFound : kUnreadable;
  }
  if (options->version) {
    std::printf("scorecheck %.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
    return std::fflush(stdout) == 0 ? kNothingFound : kUnreadable;
  }
  if (options->listChecks) {
    listChecks();
    return std::fflush(stdout) == 0 ? kNothingFound : kUnreadable;
  }

  const Subjects found = findSubjects(options->files);
  bool anyFound = false;
  bool unreadable = found.unreadable;
  CheckOptions resolved = *options;
  resolved.jobs = options->jobs != 0 ? options->jobs : std::max(1u, std::thread::hardware_concurrency());
  Checking checking(found.subjects, resolved);
  checking.run(resolved.jobs, [&](const Outcome& outcome) {
    std::fwrite(outcome.text.data(), 1, outcome.text.size(), stdout);
    anyFound = anyFound || outcome.found;
    unreadable = unreadable || outcome.notMus || outcome.failed;
  });
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "scorecheck: cannot write the output\n");
    return kUnreadable;
  }
  if (unreadable) return kUnreadable;
  return anyFound ? kFound : kNothingFound;
}

}  // namespace scorevue
