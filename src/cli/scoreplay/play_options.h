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

// What is written: 16-bit WAV or FLAC, OGG Vorbis or OGG Opus.
using SoundFileType = audio::SoundFormat;

// The formats, as -t and -o's extension name them; WAV when neither does.
inline constexpr OutputFormatRow<SoundFileType> kPlayFormats[] = {
    {"wav", SoundFileType::Wav, {".wav"}, "16-bit WAV"},
    {"flac", SoundFileType::Flac, {".flac"}, "16-bit FLAC"},
    {"ogg", SoundFileType::OggVorbis, {".ogg", ".oga"}, "OGG Vorbis"},
    {"opus", SoundFileType::OggOpus, {".opus"}, "OGG Opus, at 48000 Hz"},
};

struct PlayOptions : WritingOptions<SoundFileType> {
  play::RenderOptions render;               // its sampleRate set for the format by the plan
  std::optional<std::string> bank;          // --bank
  std::optional<std::string> soundfont;     // --soundfont
  std::optional<std::uint32_t> sampleRate;  // --sample-rate; none: the format's own
  std::optional<unsigned> loops;            // --loops, in render.loops
  std::optional<int> quality;               // --quality, for the lossy formats
  std::optional<std::string> title;         // --title, for one score
  std::optional<std::string> album;         // --album
};

// The options, or none after a usage error, which has been written to `err`.
std::optional<PlayOptions> parsePlayOptions(int argc, char** argv, std::FILE* err);

// The type an output path's extension names (.wav, .flac, .ogg, .opus, any case).
std::optional<SoundFileType> typeOfExtension(const std::string& path);

// The text of --help.
std::string playUsage();

}  // namespace scorevue
