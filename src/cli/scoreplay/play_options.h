// scoreplay's command line, GNU style, read into PlayOptions.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "audio/sound_file.h"
#include "cli/common/output_formats.h"
#include "cli/common/writing_options.h"
#include "play/render_options.h"

namespace scorevue {

// What is written: 16-bit WAV or FLAC.
using SoundFileType = audio::SoundFormat;

// The formats, as -t and -o's extension name them; WAV when neither does.
inline constexpr OutputFormatRow<SoundFileType> kPlayFormats[] = {
    {"wav", SoundFileType::Wav, {".wav"}, "16-bit WAV"},
    {"flac", SoundFileType::Flac, {".flac"}, "16-bit FLAC"},
};

struct PlayOptions : WritingOptions<SoundFileType> {
  play::RenderOptions render;
  std::optional<std::string> bank;       // --bank
  std::optional<std::string> soundfont;  // --soundfont
  // The first option given that drives the FM synths alone (--driver,
  // --music-volume, --chips), as written: empty when none was.
  std::string fmOption;
};

// The options, or none after a usage error, which has been written to `err`.
std::optional<PlayOptions> parsePlayOptions(int argc, char** argv, std::FILE* err);

// The type an output path's extension names (.wav, .flac, any case).
std::optional<SoundFileType> typeOfExtension(const std::string& path);

// The text of --help.
std::string playUsage();

}  // namespace scorevue
