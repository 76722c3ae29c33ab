// scoreconv's options, declared once for reading and for --help.
#include "cli/scoreconv/conv_options.h"

#include "cli/common/gnu_tool.h"
#include "cli/common/option_parser.h"

namespace scorevue {
namespace {

// Binds the options to the fields of the caller's ConvOptions, which parsing then fills in. That
// object must outlive the parser, and both reading and --help go through here so that they agree.
OptionParser convParser(ConvOptions& options) {
  OptionParser parser("scoreconv",
                      "Usage: scoreconv [OPTION]... FILE...\n"
                      "Convert MUS scores to Standard MIDI Files, and MIDI files to MUS scores:\n"
                      "each FILE a MUS or MIDI file, a WAD or PK3 archive (every MUS lump in it;\n"
                      "with -t, every MIDI lump too), ARCHIVE:LUMP, or - for standard input.\n"
                      "Each output is named after its input: SONG.MUS gives SONG.mid, SONG.mid\n"
                      "gives SONG.mus, a lump D_INTRO gives D_INTRO.mid. With -t mid a MIDI file\n"
                      "is written out as it is.\n",
                      "Exit status: 0 every score converted as it is, 1 converted with notes,\n"
                      "2 a FILE could not be read, converted or written, 3 bad usage.\n");
  const WritingTexts texts{
      .outputHelp =
          "with one score, the file to write (- for standard output); with several, or an archive, the "
          "folder to write into (made if missing); default: the current folder. A .wad file (or "
          "ARCHIVE.WAD:LUMP): a PWAD that the scores go into as MUS lumps, made or updated; a PK3 that exists (or "
          "PK3:MEMBER): they go in as members",
      .formatLongName = "to",
      .quietHelp = "no notes on what was dropped or changed",
      .jobsHelp = "convert N scores at a time",
  };
  addOutputOptions<OutputFormat>(parser, options, kConvFormats, texts);
  addRateOption(parser, "ticks per second of the scores", options.ticksPerSecond);
  parser.flag(0, "allow-long", "write MUS scores whose events pass the 65535 bytes a MUS header can give",
              options.allowLong);
  addRunOptions(parser, options, texts);
  return parser;
}

}  // namespace

// An empty result makes runScoreconv return kConvBadUsage. Otherwise help and version are for the
// caller to act on before it plans anything.
std::optional<ConvOptions> parseConvOptions(int argc, char** argv, std::FILE* err) {
  ConvOptions options;
  const OptionParser parser = convParser(options);
  auto files = parser.parse(argc, argv, err);
  if (!files) return std::nullopt;
  options.files = std::move(*files);
  // Returned before the FILE arguments are checked, so that --help or --version is not held to
  // that check; wad stays unset here.
  if (options.help || options.version) return options;
  if (!checkFileArguments(err, "scoreconv", options.files)) return std::nullopt;
  // Once set, wad sends planConversion down the archive path, where scores are planned as MUS
  // lumps or members instead of separate files.
  if (options.output) options.wad = wadTarget(*options.output);
  // Only an explicit -t mid clashes. Without -t, options.to is empty and compares unequal to Midi,
  // so the run goes on and the archive gets MUS scores. A set wad also means options.output is
  // set, which the message relies on.
  if (options.wad && options.to == OutputFormat::Midi) {
    usageError(err, "scoreconv",
               std::string(options.wad->zip ? "scores go into a PK3 archive as MUS scores"
                                            : "a WAD archive holds MUS scores") +
                   ": --to=mid cannot go with -o " + *options.output);
    return std::nullopt;
  }
  return options;
}

// Nothing is parsed here; the fresh ConvOptions only gives the parser fields to bind to.
std::string convUsage() {
  ConvOptions options;
  return convParser(options).help();
}

}  // namespace scorevue
