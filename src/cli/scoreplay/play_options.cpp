// scoreplay's options, declared once for reading and for --help.
#include "cli/scoreplay/play_options.h"

#include <string_view>

#include "cli/common/gnu_tool.h"
#include "cli/common/option_parser.h"

namespace scorevue {
namespace {

// Declares the command line once, in playParser, and uses it twice: parsePlayOptions reads the
// arguments through it and playUsage takes the help text from it. Parsing stores values straight
// into the fields of a PlayOptions, while the file names come back as the result of parse. Rules
// that involve two options at once are checked afterwards, in parsePlayOptions.
constexpr std::string_view kTimeWanted = "seconds (12.5) or m:ss.mmm";

// The returned parser is bound to the fields of `options`, so that object must outlive it and must
// not be swapped for a copy before parsing.
OptionParser playParser(PlayOptions& options) {
  play::RenderOptions& render = options.render;
  OptionParser parser("scoreplay",
                      "Usage: scoreplay [OPTION]... FILE...\n"
                      "Render MUS scores to WAV or FLAC files: as the game's FM sound card played\n"
                      "them (an emulated OPL chip, driven as the original music driver drove it),\n"
                      "or through a SoundFont. Each FILE is a MUS or MIDI file (a MIDI file plays as\n"
                      "the MUS score the game converted it to), a WAD or PK3 archive (every MUS and\n"
                      "MIDI lump in it), ARCHIVE:LUMP, or - for standard input. Each output is named\n"
                      "after its input: SONG.MUS gives SONG.wav, a lump D_INTRO gives D_INTRO.wav.\n",
                      "After the last loop the release tails play on until the output is silent, or\n"
                      "for 3 seconds at most.\n"
                      "\n"
                      "Exit status: 0 every score rendered, 1 one had nothing to render, 2 a FILE or\n"
                      "the bank could not be read or an output could not be written, 3 bad usage.\n");
  // Shared by addOutputOptions and addRunOptions, which declare the options not spelled out here,
  // such as --jobs.
  const WritingTexts texts{
      .outputHelp =
          "with one score, the file to write (- for standard output: WAV, or FLAC with -t flac); with "
          "several, or an archive, the folder to write into (made if missing); default: the current folder",
      .formatLongName = "format",
      .quietHelp = "print nothing but errors",
      .jobsHelp = "render N scores at a time",
  };
  addOutputOptions<SoundFileType>(parser, options, kPlayFormats, texts);
  // The kind chosen here decides which of --bank and --soundfont parsePlayOptions accepts.
  parser.choice<play::SynthKind>(0, "synth", "SYNTH", "synth",
                                 {{"opl", play::SynthKind::Opl, "OPL2, 9 voices, the same sound on both sides"},
                                  {"opl3", play::SynthKind::Opl3, "18 voices, panned"},
                                  {"soundfont", play::SynthKind::SoundFont, ""}},
                                 {}, "{}", render.synth);
  // Stays without a value unless given: runScoreplay then looks for a bank for each score instead
  // of loading one for all.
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
  // Kept as an optional, so that no --to at all differs from any time given; 1:02.500 stands for
  // 62500 milliseconds.
  parser.time(0, "to", "TIME", "end here", kTimeWanted, render.toMilliseconds);
  parser.number(0, "loops", "N", {1, 100}, "play each score N times, as the game loops it", render.loops);
  parser.time(0, "fade", "SECONDS", "fade out over the last SECONDS of the music", kTimeWanted,
              render.fadeMilliseconds);
  addRunOptions(parser, options, texts);
  return parser;
}

}  // namespace

// A result of none is no error: planPlaying falls back to WAV.
std::optional<SoundFileType> typeOfExtension(const std::string& path) {
  return formatOfPath<SoundFileType>(kPlayFormats, path);
}

std::optional<PlayOptions> parsePlayOptions(int argc, char** argv, std::FILE* err) {
  PlayOptions options;
  const OptionParser parser = playParser(options);
  auto files = parser.parse(argc, argv, err);
  if (!files) return std::nullopt;
  options.files = std::move(*files);
  // Returned ahead of the remaining checks, so that --help or --version is answered even with no
  // FILE or with options that do not go together.
  if (options.help || options.version) return options;
  if (!checkFileArguments(err, "scoreplay", options.files)) return std::nullopt;
  const play::RenderOptions& render = options.render;
  // Equal times are refused too, as nothing would lie between them: --from 10 --to 10 compares
  // 10000 <= 10000. Without --to there is nothing to compare.
  if (render.toMilliseconds && *render.toMilliseconds <= render.fromMilliseconds) {
    usageError(err, "scoreplay", "--to must come after --from");
    return std::nullopt;
  }
  // Tested after parsing, when the synth is settled, so the order of the two options on the
  // command line does not matter.
  if (options.bank && render.synth == play::SynthKind::SoundFont) {
    usageError(err, "scoreplay", "--bank is for the FM synths (--synth=opl or opl3)");
    return std::nullopt;
  }
  // runScoreplay reads this path only for the SoundFont synth; without the check, the option would
  // be ignored in silence with an FM synth.
  if (options.soundfont && render.synth != play::SynthKind::SoundFont) {
    usageError(err, "scoreplay", "--soundfont goes with --synth=soundfont");
    return std::nullopt;
  }
  return options;
}

std::string playUsage() {
  // Exists only to give the parser fields to bind to; no arguments are parsed into it.
  PlayOptions options;
  return playParser(options).help();
}

}  // namespace scorevue
