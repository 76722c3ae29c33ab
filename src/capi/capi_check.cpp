// A score's checks: its findings, its JSON line and its summary line, from
// scorecheck's own option parser, checks and reports.
#include <string_view>

#include "capi/capi_internal.h"
#include "check/check_messages.h"
#include "check/check_table.h"
#include "check/report_json.h"
#include "check/report_text.h"
#include "cli/scorecheck/check_midi.h"
#include "cli/scorecheck/check_options.h"
#include "text/tick_time.h"

using scorevue::capi::fail;
using scorevue::capi::guarded;
using scorevue::capi::succeed;

namespace {

// The report's first line from `start` (past the name, a MIDI file's mark
// and the colon), without its newline.
std::string summaryOf(const std::string& text, std::size_t start) {
  // The end is sought from the start of the text, so `start` has to lie within the first line for
  // the length to come out right.
  const std::size_t end = text.find('\n');
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Fills parallel vectors, one entry in each for every finding the report options let through, then
// a record per entry with raw pointers into them. Changing those vectors afterwards would leave
// the records pointing at old memory.
void fillFindings(scorevue_findings& out, const scorevue::ScoreReport& report, const scorevue::CheckOptions& options,
                  const scorevue::MidiSource* midi) {
  using namespace scorevue;
  // Starts from empty, so nothing of an earlier check stays; the pointers handed out for that
  // check end here.
  out = scorevue_findings{};
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& finding = report.findings[i];
    if (!reported(options.report, finding)) continue;
    const CheckInfo& info = checkInfo(finding.check);
    out.checks.emplace_back(info.name);
    out.severities.emplace_back(severityName(info.severity));
    out.messages.push_back(reportedMessage(finding, midi));
    std::string time;
    const bool timed = midi != nullptr && finding.hasOffset;
    // `ticks` is indexed by the finding's place in the whole report, not among those kept, so `i`
    // is right even after some were skipped. A finding past its end is given tick 0.
    if (timed) appendTickTime(time, i < midi->ticks.size() ? midi->ticks[i] : 0, options.report.ticksPerSecond);
    out.times.push_back(std::move(time));
    out.hasTime.push_back(timed);
    scorevue_finding record{};
    // A place is told in one of two ways: a MUS finding at byte 16 has offset 16 and a null time,
    // while a MIDI finding has offset -1 and, if it has a place, a time.
    record.offset = finding.hasOffset && midi == nullptr ? static_cast<std::int64_t>(finding.offset) : -1;
    record.count = finding.count;
    out.records.push_back(record);
  }
  // The texts are in place: point the records at them.
  for (std::size_t i = 0; i < out.records.size(); ++i) {
    // Done in a second pass because a growing vector moves its strings, and a short string's
    // characters can lie inside the string object itself.
    out.records[i].check = out.checks[i].c_str();
    out.records[i].severity = out.severities[i].c_str();
    out.records[i].message = out.messages[i].c_str();
    out.records[i].time = out.hasTime[i] ? out.times[i].c_str() : nullptr;
  }
}

}  // namespace

extern "C" {

int scorevue_check(scorevue_archive* archive, std::size_t index, const char* options,
                   const scorevue_findings** findings) {
  using namespace scorevue;
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return guarded(archive, [&] {
    if (findings == nullptr) return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no place for the findings");
    *findings = nullptr;
    scorevue_archive::Score* score = nullptr;
    if (const int status = capi::loadScore(archive, index, score)) return status;
    const std::string& name = score->subject.name;
    // The score's name goes in as the FILE the parser expects, so a count other than one below
    // means the options upset that.
    capi::CommandLine line("scorecheck", options, name);
    capi::MessageStream messages;
    std::optional<CheckOptions> parsed = parseCheckOptions(line.argc(), line.argv(), messages.stream());
    if (!parsed) return fail(archive, SCOREVUE_ERROR_ARGUMENT, messages.text());
    if (parsed->files.size() != 1)
      return fail(archive, SCOREVUE_ERROR_ARGUMENT, "scorecheck: the options name a FILE of their own");
    parsed->settings.helper = false;
    const ByteSource bytes = ByteSource::ofMemory(score->bytes);
    // The checker is made at the first check and kept in the archive for the later ones.
    if (!archive->checker) archive->checker = std::make_unique<ScoreChecker>();
    ScoreChecker& checker = *archive->checker;
    std::optional<MidiChecked> midi;
    ScoreReport report;
    if (score->kind == SCOREVUE_KIND_MIDI) {
      midi = checkMidi(bytes, parsed->report.ticksPerSecond, parsed->settings, checker);
      if (!midi) return fail(archive, SCOREVUE_ERROR_READ, name + ": cannot be read");
      report = midi->report;
    } else {
      std::unique_ptr<ScoreFile> file = bytes.open();
      if (!file) return fail(archive, SCOREVUE_ERROR_READ, name + ": cannot be opened");
      report = checker.check(*file, parsed->settings);
    }
    // Null here is how the calls below tell a MUS score from a MIDI file. It points into `midi`,
    // which therefore has to outlive them.
    const MidiSource* source = midi ? &midi->source : nullptr;
    // An archive has one set of findings: the next check that gets this far overwrites it, at the
    // same address.
    scorevue_findings& out = archive->findings;
    fillFindings(out, report, *parsed, source);
    appendJsonReport(out.json, name, report, parsed->report, source);
    // Quiet is turned off in a copy, so the summary is made from the full text even when the
    // options ask for quiet, while the JSON line above follows the options as given.
    ReportOptions text = parsed->report;
    text.quiet = false;
    std::string lines;
    appendTextReport(lines, name, report, text, source);
    // The search starts past the name, so a ": " within the name is not taken for the separator.
    // With a 12-letter name and ": " right after it, the summary starts at 14.
    out.summary = summaryOf(lines, lines.find(": ", name.size()) + 2);
    *findings = &out;
    return succeed(archive);
  });
}

std::size_t scorevue_findings_count(const scorevue_findings* findings) {
  return findings != nullptr ? findings->records.size() : 0;
}

// The record and its texts belong to the archive and hold until its next check or its end.
const scorevue_finding* scorevue_findings_get(const scorevue_findings* findings, std::size_t index) {
  if (findings == nullptr || index >= findings->records.size()) return nullptr;
  return &findings->records[index];
}

const char* scorevue_findings_json(const scorevue_findings* findings) {
  return findings != nullptr ? findings->json.c_str() : nullptr;
}

const char* scorevue_findings_summary(const scorevue_findings* findings) {
  return findings != nullptr ? findings->summary.c_str() : nullptr;
}

}  // extern "C"
