// scoreroll's command line, GNU style, read into RollArguments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "roll/roll_options.h"

namespace scorevue {

struct RollArguments {
  RollOptions roll;
  std::string input;   // FILE, ARCHIVE:LUMP or -
  std::string output;  // empty: standard output
  bool help = false;
  bool version = false;
};

// The arguments, or none after a usage error, which has been written to
// `err`.
std::optional<RollArguments> parseRollArguments(int argc, char** argv, std::FILE* err);

// "0-3,15" as a bit for each channel; none when it is no such list.
std::optional<std::uint16_t> readChannelList(std::string_view text);

std::string rollUsage();

}  // namespace scorevue
