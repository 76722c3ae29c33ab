// Writing a subject's report as one JSON object.
#include "check/report_json.h"

#include "check/check_messages.h"
#include "text/json_text.h"
#include "text/tick_time.h"

namespace scorevue {
namespace {

// Builds each subject's line by appending pieces to the caller's string. Both kinds of line share
// one opening, which leaves the object unclosed, so whatever follows begins with its own comma and
// each public function closes the object and ends the line. The report walks the findings in their
// stored order and leaves out those the options hide.
void appendField(std::string& out, std::string_view key, std::uint64_t value) {
  out += ", \"";
  out += key;
  out += "\": ";
  out += std::to_string(value);
}

// The object's opening and its name: "file", and "file_bytes" for a name
// that is not UTF-8.
void appendName(std::string& out, std::string_view name) {
  out += "{\"file\": ";
  appendJsonString(out, name);
  if (!isValidUtf8(name)) {
    out += ", \"file_bytes\": \"";
    out += base64(name);
    out += '"';
  }
}

}  // namespace

void appendJsonUnchecked(std::string& out, std::string_view name, UncheckedKind kind, std::string_view message) {
  appendName(out, name);
  out += kind == UncheckedKind::Error ? ", \"error\": " : ", \"note\": ";
  appendJsonString(out, message);
  out += "}\n";
}

void appendJsonReport(std::string& out, std::string_view name, const ScoreReport& report, const ReportOptions& options,
                      const MidiSource* midi) {
  appendName(out, name);
  if (midi != nullptr) out += ", \"source\": \"midi\"";
  appendField(out, "events", report.events);
  appendField(out, "notes", report.notes);
  appendField(out, "peak_voices", report.peakVoices);
  appendField(out, "ticks", report.ticks);
  const std::uint64_t milliseconds = playingMilliseconds(report, options);
  // Adding 1000 and dropping the first digit keeps the leading zeros: 7007 ms gives 1007, then
  // "007", so the value reads 7.007.
  const std::string fraction = std::to_string(1000 + milliseconds % 1000).substr(1);
  out += ", \"seconds\": " + std::to_string(milliseconds / 1000) + "." + fraction;
  out += ", \"diagnostics\": [";
  bool first = true;
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& finding = report.findings[i];
    // Skipped before the separator is chosen, so a hidden finding leaves no stray comma; i still
    // counts it, which keeps i in step with midi->ticks.
    if (!reported(options, finding)) continue;
    const CheckInfo& info = checkInfo(finding.check);
    out += first ? "{" : ", {";
    first = false;
    out += "\"check\": \"";
    out += info.name;
    out += "\", \"severity\": \"";
    out += severityName(info.severity);
    out += "\", \"offset\": ";
    out += finding.hasOffset && midi == nullptr ? std::to_string(finding.offset) : "null";
    if (midi != nullptr) {
      // A MIDI subject's findings are placed by time: its offsets are in a score never written.
      out += ", \"time\": ";
      if (finding.hasOffset) {
        out += '"';
        // A finding with no entry in ticks is shown at tick 0 rather than read past the end of the
        // vector.
        appendTickTime(out, i < midi->ticks.size() ? midi->ticks[i] : 0, options.ticksPerSecond);
        out += '"';
      } else {
        out += "null";
      }
    }
    out += ", \"message\": ";
    appendJsonString(out, reportedMessage(finding, midi));
    out += ", \"count\": " + std::to_string(finding.count) + "}";
  }
  out += "]}\n";
}

}  // namespace scorevue
