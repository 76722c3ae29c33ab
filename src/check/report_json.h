// The JSON Lines report of one subject: one object on one line; and the
// line of a subject that was not checked, with why.
#pragma once

#include <string>
#include <string_view>

#include "check/midi_source.h"
#include "check/report_options.h"
#include "check/score_report.h"

namespace scorevue {

// Appends the subject's line to `out`. A name that is not UTF-8 has its bad
// bytes replaced in "file" and is given whole, in base64, as "file_bytes".
void appendJsonReport(std::string& out, std::string_view name, const ScoreReport& report, const ReportOptions& options,
                      const MidiSource* midi = nullptr);

// What was not checked, and why: {"file": NAME, "error": MESSAGE} for what
// could not be read (a damaged archive or member), {"file": NAME, "note":
// MESSAGE} for what holds no score (an archive without one, an instrument
// bank). The name as in a report.
enum class UncheckedKind { Error, Note };
void appendJsonUnchecked(std::string& out, std::string_view name, UncheckedKind kind, std::string_view message);

}  // namespace scorevue
