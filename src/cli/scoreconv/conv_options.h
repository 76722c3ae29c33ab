// scoreconv's command line, GNU style, read into ConvOptions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/common/output_formats.h"
#include "cli/common/writing_options.h"
#include "cli/scoreconv/conv_wad.h"

namespace scorevue {

// What is written: a Standard MIDI File or a MUS score.
enum class OutputFormat { Midi, Mus };

// The formats, as -t and -o's extension name them; MIDI when neither does.
inline constexpr OutputFormatRow<OutputFormat> kConvFormats[] = {
    {"mid", OutputFormat::Midi, {".mid", ".midi"}, "a Standard MIDI File"},
    {"mus", OutputFormat::Mus, {".mus"}, "a MUS score"},
};

struct ConvOptions : WritingOptions<OutputFormat> {
  std::optional<WadTarget> wad;  // -o names a WAD archive, or a PK3 that exists
  std::uint32_t ticksPerSecond = 140;
  bool allowLong = false;  // MUS event data past 65 535 bytes is written
};

// The options, or none after a usage error, which has been written to `err`.
std::optional<ConvOptions> parseConvOptions(int argc, char** argv, std::FILE* err);

// The text of --help.
std::string convUsage();

}  // namespace scorevue
