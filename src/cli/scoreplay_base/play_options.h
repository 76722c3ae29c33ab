// scoreplay's command line, GNU style, read into PlayOptions.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/common/output_formats.h"
#include "cli/common/writing_options.h"
#include "reglog/register_log.h"
#include "sound_choices/sound_format.h"
#include "timeline/render_options.h"

namespace scorevue {

// What is written: a 16-bit sound file (WAV or FLAC), OGG Vorbis or OGG
// Opus, or the log of the FM driver's register writes.
enum class PlayFormat { Wav, Flac, Ogg, Opus, Vgm, Dro };

// The formats, as -t and -o's extension name them; WAV when neither does.
inline constexpr OutputFormatRow<PlayFormat> kPlayFormats[] = {
    {"wav", PlayFormat::Wav, {".wav"}, "16-bit WAV"},
    {"flac", PlayFormat::Flac, {".flac"}, "16-bit FLAC"},
    {"ogg", PlayFormat::Ogg, {".ogg", ".oga"}, "OGG Vorbis"},
    {"opus", PlayFormat::Opus, {".opus"}, "OGG Opus, at 48000 Hz"},
    {"vgm", PlayFormat::Vgm, {".vgm"}, "the chip's register writes as VGM 1.51"},
    {"dro", PlayFormat::Dro, {".dro"}, "the chip's register writes as DOSBox Raw OPL 2.0"},
};

// The format a music pack is written in when -t names none: what every
// port that reads music packs plays, with the loop in its tags.
inline constexpr PlayFormat kPackFormat = PlayFormat::Ogg;

// The register log a format is, if it is one.
std::optional<reglog::LogFormat> logFormatOf(PlayFormat format);
// The sound file a format is, if it is one.
std::optional<audio::SoundFormat> soundFormatOf(PlayFormat format);

struct PlayOptions : WritingOptions<PlayFormat> {
  play::RenderOptions render;               // its sampleRate set for the format by the plan
  std::optional<std::string> bank;          // --bank
  std::optional<std::string> soundfont;     // --soundfont
  std::optional<std::uint32_t> sampleRate;  // --sample-rate; none: the format's own
  std::optional<unsigned> loops;            // --loops, in render.loops
  std::optional<int> quality;               // --quality, for the lossy formats
  std::optional<std::string> title;         // --title, for one score
  std::optional<std::string> album;         // --album
  // The first option given that the FM synths alone follow (--emulator,
  // --raw, --swapped-stereo, --driver, --music-volume, --chips), as
  // written: empty when none was.
  std::string fmOption;
  // The first option given that only the emulated chip follows (--emulator,
  // --raw), as written: empty when none was. A register log has no chip.
  std::string chipOption;
  std::optional<std::string> pack;  // --pack: the music pack's folder
  bool packPk3 = false;             // --pack-pk3
  bool live = false;                // --play: through the sound output, no file
};

// The synth's name as --synth takes it.
std::string_view synthName(play::SynthKind synth);

// The options, or none after a usage error, which has been written to `err`.
std::optional<PlayOptions> parsePlayOptions(int argc, char** argv, std::FILE* err);

// The text of --help.
std::string playUsage();

}  // namespace scorevue
