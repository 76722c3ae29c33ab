// Switches and the file name, read strictly from left to right.
#include "cli/scorevue/arguments.h"

#include "ascii/ascii_case.h"
#include "cli/scorevue/exit_status.h"
#include "cli/scorevue/number_text.h"
#include "text/print_format.h"

namespace scorevue {
namespace {

// A switch begins with '/' or '-'. An argument that begins with '/' and has
// another '/' later is an absolute path instead, such as /home/me/SONG.MUS.
bool isSwitch(std::string_view argument) {
  if (argument.empty()) return false;
  if (argument[0] == '-') return true;
  return argument[0] == '/' && argument.find('/', 1) == std::string_view::npos;
}

// A mask bit is the low five bits of n, so 16 to 31 add nothing. The first
// such switch replaces the all-set start value (no filter) by an empty set.
void addMaskBit(std::uint16_t& mask, std::int32_t n) {
  if (mask == kAllSet) mask = 0;
  const unsigned bit = static_cast<std::uint32_t>(n) & 31u;
  if (bit < 16) mask = static_cast<std::uint16_t>(mask | 1u << bit);
}

// Ticks per second is a signed 16-bit field: the low 16 bits of the number.
std::int16_t ticksPerSecondField(std::int32_t n) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(n)); }

constexpr std::string_view kSyntaxText =
    "Syntax:\n  SCOREVUE filename.MUS  [options]\nOptions:\n    /Cn   Dump events in channel number n only.\n"
    "    /En   Dump events of type n only. n is 0-7.\n    /S    Print instrument usage statistics.\n"
    "    /T[n] Print event time. n=ticks per second (default: 140)\n    /N    Do NOT print file header.";

}  // namespace

bool applyOption(std::string_view text, RunOptions& options) {
  if (text.empty()) return false;
  const std::string_view rest = text.substr(1);
  switch (text[0]) {
    case '?':
    case 'H': options.help = true; return true;
    case 'C': addMaskBit(options.listing.channelMask, readDecimal(rest)); return true;
    case 'E': addMaskBit(options.listing.typeMask, readDecimal(rest)); return true;
    case 'N': options.noHeader = true; return true;
    case 'S': options.statistics = true; return true;
    case 'T':
      options.listing.time.on = true;
      if (!rest.empty()) {
        options.listing.time.ticksPerSecond = ticksPerSecondField(readDecimal(rest));
        if (options.listing.time.ticksPerSecond <= 0) return false;
      }
      return true;
    default: return false;
  }
}

int parseArguments(std::span<const std::string_view> arguments, RunOptions& options, OutputBuffer& out) {
  for (const std::string_view typed : arguments) {
    const std::string argument = asciiUpperCased(typed);
    if (isSwitch(argument)) {
      if (!applyOption(std::string_view(argument).substr(1), options)) {
        print<"Invalid option %s\n">(out, argument);
        return kBadSwitch;
      }
      continue;
    }
    if (options.fileName) {
      print<"Too many filenames.\n">(out);
      return kTooManyFiles;
    }
    options.fileName = argument;
    options.typedFileName = typed;
  }
  if (!options.fileName || options.help) {
    print<"%s\n">(out, kSyntaxText);
    return kSyntaxShown;
  }
  return 0;
}

}  // namespace scorevue
