// The options every tool has that writes an output for each score it is
// given (scoreconv, scoreplay): where the outputs go and in what format,
// whether outputs that exist are replaced, how much is said, how many
// scores are worked on at a time, and the help and version.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/common/option_parser.h"
#include "cli/common/output_formats.h"

namespace scorevue {

template <class Format>
struct WritingOptions {
  std::optional<std::string> output;  // -o: a file, a folder or -
  std::optional<Format> to;           // -t; none: from -o's extension, else the first format
  bool force = false;
  bool quiet = false;
  unsigned jobs = 0;  // 0: one per core
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// What the tools say differently of those options.
struct WritingTexts {
  std::string outputHelp;      // -o
  std::string formatLongName;  // -t's long name
  std::string quietHelp;       // -q
  std::string jobsHelp;        // -j: "convert N scores at a time"
};

// -o and -t, the first options of the help; -t takes the formats' names.
template <class Format>
void addOutputOptions(OptionParser& parser, WritingOptions<Format>& options, OutputFormats<Format> formats,
                      const WritingTexts& texts) {
  parser.text('o', "output", "PATH", texts.outputHelp, options.output, "wants a file or folder name");
  std::vector<OptionChoice<Format>> choices;
  for (const OutputFormatRow<Format>& row : formats)
    choices.push_back({std::string(row.name), row.format, std::string(row.writes)});
  parser.choice('t', texts.formatLongName, "FORMAT", "output format", std::move(choices), formats.front().name,
                "{}; without it, from the extension of --output", options.to);
}

// -f, -q, -j, -h and --version, the last ones.
void addRunOptions(OptionParser& parser, bool& force, bool& quiet, unsigned& jobs, bool& help, bool& version,
                   const WritingTexts& texts);
template <class Format>
void addRunOptions(OptionParser& parser, WritingOptions<Format>& options, const WritingTexts& texts) {
  addRunOptions(parser, options.force, options.quiet, options.jobs, options.help, options.version, texts);
}

}  // namespace scorevue
