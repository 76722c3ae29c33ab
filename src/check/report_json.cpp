// Writing a subject's report as one JSON object.
#include "check/report_json.h"

#include "check/check_messages.h"
#include "text/json_text.h"

namespace scorevue {
namespace {

void appendField(std::string& out, std::string_view key, std::uint64_t value) {
  out += ", \"";
  out += key;
  out += "\": ";
  out += std::to_string(value);
}

}  // namespace

void appendJsonReport(std::string& out, std::string_view name, const ScoreReport& report,
                      const ReportOptions& options) {
  out += "{\"file\": ";
  appendJsonString(out, name);
  if (!isValidUtf8(name)) {
    out += ", \"file_bytes\": \"";
    out += base64(name);
    out += '"';
  }
  appendField(out, "events", report.events);
  appendField(out, "notes", report.notes);
  appendField(out, "peak_voices", report.peakVoices);
  appendField(out, "ticks", report.ticks);
  const std::uint64_t milliseconds = playingMilliseconds(report, options);
  const std::string fraction = std::to_string(1000 + milliseconds % 1000).substr(1);
  out += ", \"seconds\": " + std::to_string(milliseconds / 1000) + "." + fraction;
  out += ", \"diagnostics\": [";
  bool first = true;
  for (const Finding& finding : report.findings) {
    if (!reported(options, finding)) continue;
    const CheckInfo& info = checkInfo(finding.check);
    out += first ? "{" : ", {";
    first = false;
    out += "\"check\": \"";
    out += info.name;
    out += "\", \"severity\": \"";
    out += severityName(info.severity);
    out += "\", \"offset\": ";
    out += finding.hasOffset ? std::to_string(finding.offset) : "null";
    out += ", \"message\": ";
    appendJsonString(out, findingMessage(finding));
    out += ", \"count\": " + std::to_string(finding.count) + "}";
  }
  out += "]}\n";
}

}  // namespace scorevue
