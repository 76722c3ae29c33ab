// The text report of one subject: a summary line, then one line per
// reported finding, "name:offset: severity: message [check]".
#pragma once

#include <string>
#include <string_view>

#include "check/midi_source.h"
#include "check/report_options.h"
#include "check/score_report.h"

namespace scorevue {

// Appends the subject's lines to `out`; `name` is printed as given.
void appendTextReport(std::string& out, std::string_view name, const ScoreReport& report, const ReportOptions& options,
                      const MidiSource* midi = nullptr);

}  // namespace scorevue
