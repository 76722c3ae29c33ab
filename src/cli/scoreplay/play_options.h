// scoreplay's command line, GNU style, read into PlayOptions.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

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

// The format a music pack is written in when -t names none: lossless, and
// played by every port that reads music packs.
inline constexpr SoundFileType kPackFormat = SoundFileType::Flac;

struct PlayOptions : WritingOptions<SoundFileType> {
  play::RenderOptions render;
  std::optional<std::string> bank;       // --bank
  std::optional<std::string> soundfont;  // --soundfont
  std::optional<std::string> pack;       // --pack: the music pack's folder
  bool packPk3 = false;                  // --pack-pk3
  bool live = false;                     // --play: through the sound output, no file
};

// The synth's name as --synth takes it.
std::string_view synthName(play::SynthKind synth);

// The options, or none after a usage error, which has been written to `err`.
std::optional<PlayOptions> parsePlayOptions(int argc, char** argv, std::FILE* err);

// The type an output path's extension names (.wav, .flac, any case).
std::optional<SoundFileType> typeOfExtension(const std::string& path);

// The text of --help.
std::string playUsage();

}  // namespace scorevue
