// scoreplay's options, declared once for reading and for --help.
#include "cli/scoreplay/play_options.h"

#include <string_view>

#include "cli/common/gnu_tool.h"
#include "cli/common/option_parser.h"

namespace scorevue {
namespace {

constexpr std::string_view kTimeWanted = "seconds (12.5) or m:ss.mmm";

OptionParser playParser(PlayOptions& options) {
  play::RenderOptions& render = options.render;
  OptionParser parser("scoreplay",
                      "Usage: scoreplay [OPTION]... FILE...\n"
                      "Render MUS scores to WAV or FLAC files: as the game's FM sound card played\n"
                      "them (an emulated OPL chip, driven as the original music driver drove it),\n"
                      "or through a SoundFont. Each FILE is a MUS file, a WAD or PK3 archive (every\n"
                      "MUS lump in it), ARCHIVE:LUMP, or - for standard input. Each output is named\n"
                      "after its input: SONG.MUS gives SONG.wav, a lump D_INTRO gives D_INTRO.wav.\n",
                      "After the last loop the release tails play on until the output is silent, or\n"
                      "for 3 seconds at most.\n"
                      "\n"
                      "Exit status: 0 every score rendered, 1 one had nothing to render, 2 a FILE or\n"
                      "the bank could not be read or an output could not be written, 3 bad usage.\n");
  const WritingTexts texts{
      .outputHelp =
          "with one score, the file to write (- for standard output: WAV, or FLAC with -t flac); with "
          "several, or an archive, the folder to write into (made if missing); default: the current folder",
      .formatLongName = "format",
      .quietHelp = "print nothing but errors",
      .jobsHelp = "render N scores at a time",
  };
  addOutputOptions<SoundFileType>(parser, options, kPlayFormats, texts);
  parser.choice<play::SynthKind>(
      0, "synth", "SYNTH", "synth",
      {{std::string(synthName(play::SynthKind::Opl)), play::SynthKind::Opl,
        "OPL2, 9 voices, the same sound on both sides"},
       {std::string(synthName(play::SynthKind::Opl3)), play::SynthKind::Opl3, "18 voices, panned"},
       {std::string(synthName(play::SynthKind::SoundFont)), play::SynthKind::SoundFont, ""}},
      {}, "{}", render.synth);
  parser.text(0, "bank", "FILE",
              "the FM instrument bank: a GENMIDI lump, an OP2 file, or a WAD or PK3 archive holding a GENMIDI lump "
              "(default: the GENMIDI lump of the score's archive, or of the PK3 holding it, else of an installed "
              "Freedoom IWAD)",
              options.bank, "wants a file name");
  parser.text(0, "soundfont", "FILE", "the SoundFont for --synth=soundfont (default: the system's default-GM.sf2)",
              options.soundfont, "wants a file name");
  parser.number(0, "sample-rate", "N", {8000, 192000}, "samples per second", render.sampleRate);
  addRateOption(parser, "ticks per second of the scores", render.ticksPerSecond);
  parser.time(0, "from", "TIME",
              "start here: seconds (12.5) or m:ss.mmm; what comes before (instruments, volumes, pan, wheel) is "
              "applied silently",
              kTimeWanted, render.fromMilliseconds);
  parser.time(0, "to", "TIME", "end here", kTimeWanted, render.toMilliseconds);
  parser.number(0, "loops", "N", {1, 100}, "play each score N times, as the game loops it", render.loops);
  parser.time(0, "fade", "SECONDS", "fade out over the last SECONDS of the music", kTimeWanted,
              render.fadeMilliseconds);
  parser.text(0, "pack", "FOLDER",
              "make a music pack of each ARCHIVE in FOLDER: every score as a file (FLAC unless -t names another), "
              "and ARCHIVE.cfg naming each by the SHA-1 of its lump",
              options.pack, "wants a folder name");
  parser.flag(0, "pack-pk3", "with --pack, also ARCHIVE-music.pk3 holding the files as music/LUMP.EXT",
              options.packPk3);
  parser.flag(0, "play",
              "play through the sound output instead of writing files; keys: space pauses, n goes to the next "
              "score, q quits",
              options.live);
  addRunOptions(parser, options, texts);
  return parser;
}

// What --pack and --play cannot go with; empty when nothing is wrong.
std::string soundtrackUsageError(const PlayOptions& options) {
  const play::RenderOptions& render = options.render;
  if (options.packPk3 && !options.pack) return "--pack-pk3 goes with --pack";
  if (options.live) {
#ifndef SCOREPLAY_HAVE_SDL2
    return "--play is not in this build: it was built without SDL2 (libsdl2-dev)";
#else
    if (options.pack) return "--play and --pack cannot go together";
    if (options.output || options.to) return "--play writes no file: -o and -t do not go with it";
#endif
  }
  if (options.pack) {
    if (options.pack->empty()) return "--pack wants a folder name";
    if (options.output) return "--pack writes into its own folder: -o does not go with it";
    // Each file holds the score from its start and loops as the game does.
    if (render.loops != 1) return "--pack loops each file as the game does: --loops does not go with it";
    if (render.toMilliseconds || render.fromMilliseconds != 0 || render.fadeMilliseconds != 0)
      return "--pack renders each score whole: --from, --to and --fade do not go with it";
#ifndef SCOREVUE_HAVE_LIBZIP
    if (options.packPk3) return "--pack-pk3 is not in this build: it was built without libzip (libzip-dev)";
#endif
  }
  return {};
}

}  // namespace

std::string_view synthName(play::SynthKind synth) {
  switch (synth) {
    case play::SynthKind::Opl: return "opl";
    case play::SynthKind::Opl3: return "opl3";
    case play::SynthKind::SoundFont: return "soundfont";
  }
  return "opl";
}

std::optional<SoundFileType> typeOfExtension(const std::string& path) {
  return formatOfPath<SoundFileType>(kPlayFormats, path);
}

std::optional<PlayOptions> parsePlayOptions(int argc, char** argv, std::FILE* err) {
  PlayOptions options;
  const OptionParser parser = playParser(options);
  auto files = parser.parse(argc, argv, err);
  if (!files) return std::nullopt;
  options.files = std::move(*files);
  if (options.help || options.version) return options;
  if (!checkFileArguments(err, "scoreplay", options.files)) return std::nullopt;
  const play::RenderOptions& render = options.render;
  if (render.toMilliseconds && *render.toMilliseconds <= render.fromMilliseconds) {
    usageError(err, "scoreplay", "--to must come after --from");
    return std::nullopt;
  }
  if (options.bank && render.synth == play::SynthKind::SoundFont) {
    usageError(err, "scoreplay", "--bank is for the FM synths (--synth=opl or opl3)");
    return std::nullopt;
  }
  if (options.soundfont && render.synth != play::SynthKind::SoundFont) {
    usageError(err, "scoreplay", "--soundfont goes with --synth=soundfont");
    return std::nullopt;
  }
  if (const std::string refused = soundtrackUsageError(options); !refused.empty()) {
    usageError(err, "scoreplay", refused);
    return std::nullopt;
  }
  return options;
}

std::string playUsage() {
  PlayOptions options;
  return playParser(options).help();
}

}  // namespace scorevue
