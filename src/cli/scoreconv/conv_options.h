// scoreconv's command line, GNU style, read into ConvOptions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/scoreconv/conv_formats.h"
#include "cli/scoreconv/conv_wad.h"

namespace scorevue {

struct ConvOptions {
  std::optional<std::string> output;  // -o: a file, a folder or -
  std::optional<OutputFormat> to;     // -t; none: from -o's extension, else MIDI
  std::optional<WadTarget> wad;       // -o names a WAD archive
  std::uint32_t ticksPerSecond = 140;
  bool allowLong = false;  // MUS event data past 65 535 bytes is written
  bool force = false;
  bool quiet = false;
  unsigned jobs = 0;  // 0: one per core
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// The options, or none after a usage error, which has been written to `err`.
std::optional<ConvOptions> parseConvOptions(int argc, char** argv, std::FILE* err);

// The text of --help.
std::string convUsage();

}  // namespace scorevue
