// scorecheck's command line, GNU style, read into CheckOptions.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "check/check_score.h"
#include "check/report_options.h"

namespace scorevue {

enum class ReportFormat { Text, Json };

struct CheckOptions {
  ReportFormat format = ReportFormat::Text;
  ReportOptions report;
  CheckSettings settings;
  unsigned jobs = 0;  // 0: one per core
  bool listChecks = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// The options, or none after a usage error, which has been written to
// `err`.
std::optional<CheckOptions> parseCheckOptions(int argc, char** argv, std::FILE* err);

// The text of --help.
std::string checkUsage();

}  // namespace scorevue
