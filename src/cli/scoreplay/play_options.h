// scoreplay's command line, GNU style, read into PlayOptions.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/scoreplay/play_formats.h"
#include "play/render_options.h"

namespace scorevue {

struct PlayOptions {
  std::optional<std::string> output;  // -o: a file, a folder or -
  std::optional<SoundFileType> to;    // -t; none: from -o's extension, else WAV
  play::RenderOptions render;
  std::optional<std::string> bank;       // --bank
  std::optional<std::string> soundfont;  // --soundfont
  bool force = false;
  bool quiet = false;
  unsigned jobs = 0;  // 0: one per core
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// The options, or none after a usage error, which has been written to `err`.
std::optional<PlayOptions> parsePlayOptions(int argc, char** argv, std::FILE* err);

// The text of --help.
std::string playUsage();

}  // namespace scorevue
