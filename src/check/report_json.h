// The JSON Lines report of one subject: one object on one line.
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

}  // namespace scorevue
