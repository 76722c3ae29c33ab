// Writing a subject's report as compiler-style text lines.
#include "check/report_text.h"

#include "check/check_messages.h"
#include "text/tick_time.h"

#include <array>
#include <cinttypes>
#include <cstdio>

namespace scorevue {
namespace {

// Writes an optional summary line, then a line for each finding the options let through, all
// appended to the caller's string. The findings are walked twice, because the summary gives totals
// before the first of them is printed; the same filter serves both passes, so the totals agree
// with the lines that follow. Quiet drops only the summary.
void appendCount(std::string& out, std::uint64_t count, std::string_view one, std::string_view many) {
  out += std::to_string(count);
  out += ' ';
  out += count == 1 ? one : many;
}

// m:ss.mmm, as the listing shows playing times.
void appendPlayingTime(std::string& out, std::uint64_t milliseconds) {
  std::array<char, 48> text{};
  // For 125007 ms: 2 whole minutes, 125 % 60 = 5 seconds and 7 ms left, printed as 2:05.007.
  std::snprintf(text.data(), text.size(), "%" PRIu64 ":%02u.%03u", milliseconds / 60000,
                static_cast<unsigned>(milliseconds / 1000 % 60), static_cast<unsigned>(milliseconds % 1000));
  out += text.data();
}

}  // namespace

void appendTextReport(std::string& out, std::string_view name, const ScoreReport& report, const ReportOptions& options,
                      const MidiSource* midi) {
  // Indexed by the severity's numeric value: 0 info, 1 warning, 2 error. A finding adds one here,
  // however many times it was met.
  std::array<std::uint64_t, 3> bySeverity{};
  for (const Finding& finding : report.findings)
    if (reported(options, finding)) ++bySeverity[static_cast<std::size_t>(checkInfo(finding.check).severity)];
  if (!options.quiet) {
    out += name;
    if (midi != nullptr) out += " (MIDI)";
    out += ": ";
    appendCount(out, bySeverity[2], "error", "errors");
    out += ", ";
    appendCount(out, bySeverity[1], "warning", "warnings");
    out += ", ";
    appendCount(out, bySeverity[0], "info", "infos");
    out += "; ";
    appendCount(out, report.events, "event", "events");
    out += ", ";
    appendCount(out, report.notes, "note", "notes");
    out += ", ";
    appendCount(out, report.peakVoices, "voice", "voices");
    out += " at most, ";
    appendPlayingTime(out, playingMilliseconds(report, options));
    out += " at " + std::to_string(options.ticksPerSecond) + " Hz\n";
  }
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& finding = report.findings[i];
    if (!reported(options, finding)) continue;
    const CheckInfo& info = checkInfo(finding.check);
    out += name;
    out += ':';
    // A finding about the whole score takes neither branch, so only the name and its colon stand
    // before the severity.
    if (finding.hasOffset && midi != nullptr) {
      // A MIDI subject's offsets are in a score never written: its times instead.
      appendTickTime(out, i < midi->ticks.size() ? midi->ticks[i] : 0, options.ticksPerSecond);
      out += ':';
    } else if (finding.hasOffset) {
      std::array<char, 24> offset{};
      // Padded to six hex digits: offset 6703 prints as 001A2F. Larger offsets widen the field,
      // and 16 digits, the colon and the null still fit.
      std::snprintf(offset.data(), offset.size(), "%06" PRIX64 ":", finding.offset);
      out += offset.data();
    }
    out += ' ';
    out += severityName(info.severity);
    out += ": ";
    out += reportedMessage(finding, midi);
    if (finding.count > 1) out += " (" + std::to_string(finding.count) + " times)";
    out += " [";
    out += info.name;
    out += "]\n";
  }
}

}  // namespace scorevue
