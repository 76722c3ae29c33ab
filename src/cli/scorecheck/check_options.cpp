// Reading scorecheck's options with getopt_long.
#include "cli/scorecheck/check_options.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/common/gnu_tool.h"

namespace scorevue {
namespace {

enum LongOnly : int { kRate = 256, kVoices, kListChecks, kVersion };

constexpr option kLongOptions[] = {
    {"format", required_argument, nullptr, 'f'},
    {"quiet", no_argument, nullptr, 'q'},
    {"severity", required_argument, nullptr, 'S'},
    {"exclude", required_argument, nullptr, 'e'},
    {"rate", required_argument, nullptr, kRate},
    {"voices", required_argument, nullptr, kVoices},
    {"jobs", required_argument, nullptr, 'j'},
    {"list-checks", no_argument, nullptr, kListChecks},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

bool fail(std::FILE* err, const std::string& message) {
  usageError(err, "scorecheck", message);
  return false;
}

bool readNumberOption(std::FILE* err, const char* name, const char* text, unsigned low, unsigned high, unsigned& into) {
  return scorevue::readNumberOption(err, "scorecheck", name, text, low, high, into);
}

bool readExcluded(std::FILE* err, std::string_view list, CheckOptions& options) {
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    const auto check = findCheck(name);
    if (!check) return fail(err, "unknown check '" + std::string(name) + "' (see --list-checks)");
    options.report.excluded.set(static_cast<std::size_t>(*check));
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

bool readOption(std::FILE* err, int option, const char* argument, CheckOptions& options) {
  switch (option) {
    case 'f':
      if (std::string_view(argument) == "text") {
        options.format = ReportFormat::Text;
      } else if (std::string_view(argument) == "json") {
        options.format = ReportFormat::Json;
      } else {
        return fail(err, "unknown format '" + std::string(argument) + "' (text or json)");
      }
      return true;
    case 'q': options.report.quiet = true; return true;
    case 'S':
      if (const auto severity = findSeverity(argument)) {
        options.report.lowest = *severity;
        return true;
      }
      return fail(err, "unknown severity '" + std::string(argument) + "' (info, warning or error)");
    case 'e': return readExcluded(err, argument, options);
    case kRate: return readNumberOption(err, "rate", argument, 1, 65535, options.report.ticksPerSecond);
    case kVoices: {
      unsigned voices = 0;
      if (!readNumberOption(err, "voices", argument, 1, 65535, voices)) return false;
      options.settings.voices = voices;
      return true;
    }
    case 'j': return readNumberOption(err, "jobs", argument, 1, 1024, options.jobs);
    case kListChecks: options.listChecks = true; return true;
    case 'h': options.help = true; return true;
    case kVersion: options.version = true; return true;
    default: return false;  // getopt_long has said what is wrong
  }
}

}  // namespace

std::optional<CheckOptions> parseCheckOptions(int argc, char** argv, std::FILE* err) {
  CheckOptions options;
  ::opterr = 1;
  ::optind = 1;
  int option;
  while ((option = ::getopt_long(argc, argv, "f:qS:e:j:h", kLongOptions, nullptr)) != -1) {
    if (option == '?' || option == ':') {
      pointToHelp(err, "scorecheck");
      return std::nullopt;
    }
    if (!readOption(err, option, ::optarg, options)) return std::nullopt;
  }
  for (int i = ::optind; i < argc; ++i) options.files.emplace_back(argv[i]);
  if (options.help || options.version || options.listChecks) return options;
  if (!checkFileArguments(err, "scorecheck", options.files)) return std::nullopt;
  return options;
}

std::string checkUsage() {
  return "Usage: scorecheck [OPTION]... FILE...\n"
         "Report what is wrong with MUS scores: each FILE a MUS file, a MIDI file\n"
         "(checked as the MUS score it converts to), a WAD or PK3 archive (every MUS\n"
         "and MIDI lump in it), ARCHIVE:LUMP, or - for standard input.\n"
         "\n"
         "  -f, --format=FORMAT     text (the default) or json (one object a line)\n"
         "  -q, --quiet             no summary lines, only diagnostics (text)\n"
         "  -S, --severity=LEVEL    the lowest severity reported and counted:\n"
         "                          info, warning (the default) or error\n"
         "  -e, --exclude=CHECK,... leave these checks out (repeatable)\n"
         "      --rate=N            ticks per second for the playing time and a MIDI\n"
         "                          file's conversion (1-65535, default 140)\n"
         "      --voices=N          report more than N notes sounding at once\n"
         "  -j, --jobs=N            check N subjects at a time (default: one per core)\n"
         "      --list-checks       list the checks with their severities and stop\n"
         "  -h, --help              show this help and stop\n"
         "      --version           show the version and stop\n"
         "\n"
         "Exit status: 0 nothing found at or above the severity, 1 something found,\n"
         "2 a FILE could not be read or is not a score, 3 bad usage.\n";
}

}  // namespace scorevue
