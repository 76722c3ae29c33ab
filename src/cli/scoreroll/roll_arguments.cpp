// Reading scoreroll's options with getopt_long.
#include "cli/scoreroll/roll_arguments.h"

#include <getopt.h>

#include <cstdio>

#include "cli/common/gnu_tool.h"
#include "cli/common/time_argument.h"

namespace scorevue {
namespace {

enum LongOnly : int { kRate = 256, kFrom, kTo, kScale, kVersion };

constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"rate", required_argument, nullptr, kRate},
    {"channels", required_argument, nullptr, 'c'},
    {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},
    {"scale", required_argument, nullptr, kScale},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

bool fail(std::FILE* err, const std::string& what) {
  usageError(err, "scoreroll", what);
  return false;
}

// Digits only, at most `high`.
std::optional<std::uint64_t> readDigits(std::string_view text, std::uint64_t high) {
  return scorevue::readDigits(text, 0, high);
}

bool readOption(std::FILE* err, int option, const char* argument, RollArguments& arguments) {
  const std::string text = argument != nullptr ? argument : "";
  switch (option) {
    case 'o': arguments.output = text; return true;
    case kRate:
      if (const auto rate = readDigits(text, 65535); rate && *rate > 0) {
        arguments.roll.ticksPerSecond = static_cast<std::uint32_t>(*rate);
        return true;
      }
      return fail(err, "--rate wants a number from 1 to 65535, not '" + text + "'");
    case 'c':
      if (const auto channels = readChannelList(text)) {
        arguments.roll.channels = *channels;
        return true;
      }
      return fail(err, "--channels wants channels 0 to 15 such as 0-3,15, not '" + text + "'");
    case kFrom:
    case kTo:
      if (const auto time = readTime(text)) {
        if (option == kFrom)
          arguments.roll.fromMilliseconds = *time;
        else
          arguments.roll.toMilliseconds = *time;
        return true;
      }
      return fail(err, std::string(option == kFrom ? "--from" : "--to") +
                           " wants seconds (12.5) or minutes and seconds (1:02.300), not '" + text + "'");
    case kScale:
      if (const auto scale = readDigits(text, 100000); scale && *scale > 0) {
        arguments.roll.pixelsPerSecond = static_cast<double>(*scale);
        return true;
      }
      return fail(err, "--scale wants pixels per second from 1 to 100000, not '" + text + "'");
    case 'h': arguments.help = true; return true;
    case kVersion: arguments.version = true; return true;
    default: return false;
  }
}

}  // namespace

std::optional<std::uint16_t> readChannelList(std::string_view text) {
  std::uint16_t channels = 0;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const auto low = readDigits(item.substr(0, dash), 15);
    const auto high = dash == std::string_view::npos ? low : readDigits(item.substr(dash + 1), 15);
    if (!low || !high || *low > *high) return std::nullopt;
    for (std::uint64_t channel = *low; channel <= *high; ++channel)
      channels = static_cast<std::uint16_t>(channels | 1u << channel);
    if (comma == std::string_view::npos) return channels;
    text.remove_prefix(comma + 1);
  }
}

std::optional<RollArguments> parseRollArguments(int argc, char** argv, std::FILE* err) {
  RollArguments arguments;
  ::opterr = 1;
  ::optind = 1;
  int option;
  while ((option = ::getopt_long(argc, argv, "o:c:h", kLongOptions, nullptr)) != -1) {
    if (option == '?' || option == ':') {
      pointToHelp(err, "scoreroll");
      return std::nullopt;
    }
    if (!readOption(err, option, ::optarg, arguments)) return std::nullopt;
  }
  if (arguments.help || arguments.version) return arguments;
  if (argc - ::optind != 1) {
    fail(err, argc - ::optind == 0 ? "no FILE given" : "one FILE only");
    return std::nullopt;
  }
  arguments.input = argv[::optind];
  if (arguments.roll.toMilliseconds && *arguments.roll.toMilliseconds <= arguments.roll.fromMilliseconds) {
    fail(err, "--to must come after --from");
    return std::nullopt;
  }
  return arguments;
}

std::string rollUsage() {
  return "Usage: scoreroll [OPTION]... FILE|ARCHIVE:LUMP|-\n"
         "Draw a MUS score as a piano roll, a standalone SVG picture.\n"
         "\n"
         "  -o, --output=FILE     write the SVG here (default: standard output)\n"
         "      --rate=N          ticks per second (1-65535, default 140)\n"
         "  -c, --channels=LIST   draw these channels only, such as 0-3,15\n"
         "      --from=TIME       start the picture here: seconds (12.5) or m:ss.mmm\n"
         "      --to=TIME         end it here\n"
         "      --scale=N         pixels per second (default: a three-minute score\n"
         "                        is about 2000 pixels wide)\n"
         "  -h, --help            show this help and stop\n"
         "      --version         show the version and stop\n"
         "\n"
         "Exit status: 0 drawn, 2 not readable or not a score, 3 bad usage.\n";
}

}  // namespace scorevue
