// scorecheck's options, declared once for reading and for --help.
#include "cli/scorecheck/check_options.h"

#include <string>
#include <string_view>

#include "cli/common/gnu_tool.h"
#include "cli/common/option_parser.h"
#include "opl/opl_registers.h"

namespace scorevue {
namespace {

// "CHECK,..." into the checks left out.
std::string readExcluded(std::string_view list, CheckOptions& options) {
  // Takes one name a turn, up to the next comma or, for the last one, the end of the list. The
  // returned text is the error, and an empty one means that the whole list was taken. Checks named
  // before an unknown one are already marked by then.
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    const auto check = findCheck(name);
    if (!check) return "unknown check '" + std::string(name) + "' (see --list-checks)";
    // Only ever adds to the set, so a repeated --exclude extends the earlier ones and a name given
    // twice changes nothing.
    options.report.excluded.set(static_cast<std::size_t>(*check));
    if (comma == std::string_view::npos) return {};
    list.remove_prefix(comma + 1);
  }
}

// The parser is tied to the caller's `options`: the --exclude reader holds a reference to it, so
// that object has to outlive the parser returned here.
OptionParser checkParser(CheckOptions& options) {
  OptionParser parser("scorecheck",
                      "Usage: scorecheck [OPTION]... FILE...\n"
                      "Report what is wrong with MUS scores: each FILE a MUS file, a MIDI file\n"
                      "(checked as the MUS score it converts to), a WAD or PK3 archive (every MUS\n"
                      "and MIDI lump in it), ARCHIVE:LUMP, or - for standard input.\n",
                      "Exit status: 0 nothing found at or above the severity, 1 something found,\n"
                      "2 a FILE could not be read or is not a score, 3 bad usage.\n");
  parser.choice<ReportFormat>('f', "format", "FORMAT", "format",
                              {{"text", ReportFormat::Text, ""}, {"json", ReportFormat::Json, "one object a line"}}, {},
                              "{}", options.format);
  parser.flag('q', "quiet", "no summary lines, only diagnostics (text)", options.report.quiet);
  std::vector<OptionChoice<Severity>> severities;
  // The choices take their words from severityName, as the --list-checks table does, so the two
  // cannot drift apart.
  for (Severity severity : {Severity::Info, Severity::Warning, Severity::Error})
    severities.push_back({std::string(severityName(severity)), severity, ""});
  parser.choice('S', "severity", "LEVEL", "severity", std::move(severities), {},
                "the lowest severity reported and counted: {}", options.report.lowest);
  parser.value('e', "exclude", "CHECK,...", "leave these checks out (repeatable)",
               [&options](std::string_view list) { return readExcluded(list, options); });
  addRateOption(parser, "ticks per second for the playing time and a MIDI file's conversion",
                options.report.ticksPerSecond);
  // N starts at 1, and the setting stays unset without this option. parseCheckOptions relies on
  // that to tell whether --vanilla may fill in its 9: "--vanilla --voices 12" keeps 12.
  parser.number(0, "voices", "N", {1, 65535}, "report more than N notes sounding at once", options.settings.voices);
  parser.flag(0, "vanilla",
              "check for the DOS game too: more notes at once than its OPL2 card's 9 "
              "voices (unless --voices says), and format-0 MIDI lumps",
              options.report.vanilla);
  addJobsOption(parser, "check N subjects at a time", options.jobs);
  parser.flag(0, "list-checks", "list the checks with their severities and stop", options.listChecks);
  addHelpAndVersion(parser, options.help, options.version);
  return parser;
}

}  // namespace

std::optional<CheckOptions> parseCheckOptions(int argc, char** argv, std::FILE* err) {
  CheckOptions options;
  const OptionParser parser = checkParser(options);
  // Parsing fills `options` through the parser's references; only the file names come back as a
  // result, and are moved in below.
  auto files = parser.parse(argc, argv, err);
  if (!files) return std::nullopt;
  options.files = std::move(*files);
  // The game's OPL2 card plays 9 voices at once.
  if (options.report.vanilla && !options.settings.voices) options.settings.voices = opl::kChannelsPerSet;
  // Returns before the file arguments are checked, since runScorecheck answers these three without
  // reading a subject.
  if (options.help || options.version || options.listChecks) return options;
  if (!checkFileArguments(err, "scorecheck", options.files)) return std::nullopt;
  return options;
}

// No arguments are parsed here: the local options only give checkParser something to bind to while
// the help is made.
std::string checkUsage() {
  CheckOptions options;
  return checkParser(options).help();
}

}  // namespace scorevue
