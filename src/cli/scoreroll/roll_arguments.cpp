// scoreroll's options, declared once for reading and for --help.
#include "cli/scoreroll/roll_arguments.h"

#include <cstdio>

#include "cli/common/gnu_tool.h"
#include "cli/common/option_parser.h"

namespace scorevue {
namespace {

// Builds one option parser that serves both to read scoreroll's command line and to print its
// help. The parser writes straight into the RollArguments it was built on, so that object must
// outlive it. Checks that involve more than one option, or the number of files, wait until parsing
// has finished.
constexpr std::string_view kTimeWanted = "seconds (12.5) or minutes and seconds (1:02.300)";

OptionParser rollParser(RollArguments& arguments) {
  RollOptions& roll = arguments.roll;
  OptionParser parser("scoreroll",
                      "Usage: scoreroll [OPTION]... FILE|ARCHIVE:LUMP|-\n"
                      "Draw a MUS score as a piano roll, a standalone SVG picture. A MIDI file is\n"
                      "drawn as the MUS score the game converted it to.\n",
                      "Exit status: 0 drawn, 1 nothing to draw, 2 not readable or not a score, 3 bad\n"
                      "usage.\n");
  parser.text('o', "output", "FILE", "write the SVG here (default: standard output)", arguments.output);
  addRateOption(parser, "ticks per second", roll.ticksPerSecond);
  // The returned string is the error message, empty when the list is accepted. The mask is
  // assigned, not merged, so a later list replaces an earlier one.
  parser.value('c', "channels", "LIST", "draw these channels only, such as 0-3,15", [&roll](std::string_view text) {
    const auto channels = readChannelList(text);
    if (!channels) return "--channels wants channels 0 to 15 such as 0-3,15, not '" + std::string(text) + "'";
    roll.channels = *channels;
    return std::string();
  });
  parser.time(0, "from", "TIME", "start the picture here: seconds (12.5) or m:ss.mmm", kTimeWanted,
              roll.fromMilliseconds);
  parser.time(0, "to", "TIME", "end it here", kTimeWanted, roll.toMilliseconds);
  parser.number(0, "scale", "N", {1, 100000, "a three-minute score is about 2000 pixels wide", "pixels per second"},
                "pixels per second", roll.pixelsPerSecond);
  addHelpAndVersion(parser, arguments.help, arguments.version);
  return parser;
}

}  // namespace

// Splits at commas and ORs each item's bits, so overlaps do no harm: "0-3,15" gives 0x000F, then
// 0x800F. One bad item, such as the reversed "5-2", rejects the whole list.
std::optional<std::uint16_t> readChannelList(std::string_view text) {
  std::uint16_t channels = 0;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const auto low = readDigits(item.substr(0, dash), 0, 15);
    // Without a dash the item is a range of one channel.
    const auto high = dash == std::string_view::npos ? low : readDigits(item.substr(dash + 1), 0, 15);
    if (!low || !high || *low > *high) return std::nullopt;
    for (std::uint64_t channel = *low; channel <= *high; ++channel)
      channels = static_cast<std::uint16_t>(channels | 1u << channel);
    if (comma == std::string_view::npos) return channels;
    text.remove_prefix(comma + 1);
  }
}

std::optional<RollArguments> parseRollArguments(int argc, char** argv, std::FILE* err) {
  RollArguments arguments;
  const OptionParser parser = rollParser(arguments);
  const auto files = parser.parse(argc, argv, err);
  if (!files) return std::nullopt;
  // Returned before the file count is checked, so --help needs no FILE.
  if (arguments.help || arguments.version) return arguments;
  if (files->size() != 1) {
    usageError(err, "scoreroll", files->empty() ? "no FILE given" : "one FILE only");
    return std::nullopt;
  }
  arguments.input = files->front();
  // Equal times are refused too, as they leave no span to draw.
  if (arguments.roll.toMilliseconds && *arguments.roll.toMilliseconds <= arguments.roll.fromMilliseconds) {
    usageError(err, "scoreroll", "--to must come after --from");
    return std::nullopt;
  }
  return arguments;
}

std::string rollUsage() {
  // Only gives the parser something to bind to; nothing is parsed into it.
  RollArguments arguments;
  return rollParser(arguments).help();
}

}  // namespace scorevue
