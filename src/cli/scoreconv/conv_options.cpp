// Reading scoreconv's options with getopt_long.
#include "cli/scoreconv/conv_options.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>

#include "cli/common/gnu_tool.h"

namespace scorevue {
namespace {

enum LongOnly : int { kRate = 256, kVersion, kAllowLong };

constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'}, {"to", required_argument, nullptr, 't'},
    {"rate", required_argument, nullptr, kRate}, {"allow-long", no_argument, nullptr, kAllowLong},
    {"force", no_argument, nullptr, 'f'},        {"quiet", no_argument, nullptr, 'q'},
    {"jobs", required_argument, nullptr, 'j'},   {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion}, {nullptr, 0, nullptr, 0},
};

bool fail(std::FILE* err, const std::string& message) {
  usageError(err, "scoreconv", message);
  return false;
}

bool readNumberOption(std::FILE* err, const char* name, const char* text, unsigned low, unsigned high, unsigned& into) {
  return scorevue::readNumberOption(err, "scoreconv", name, text, low, high, into);
}

bool readOption(std::FILE* err, int option, const char* argument, ConvOptions& options) {
  switch (option) {
    case 'o':
      if (*argument == '\0') return fail(err, "--output wants a file or folder name");
      options.output = argument;
      return true;
    case 't':
      if (std::string_view(argument) == "mid") {
        options.to = OutputFormat::Midi;
      } else if (std::string_view(argument) == "mus") {
        options.to = OutputFormat::Mus;
      } else {
        return fail(err, "unknown output format '" + std::string(argument) + "' (mid or mus)");
      }
      return true;
    case kRate: {
      unsigned rate = 0;
      if (!readNumberOption(err, "rate", argument, 1, 65535, rate)) return false;
      options.ticksPerSecond = rate;
      return true;
    }
    case kAllowLong: options.allowLong = true; return true;
    case 'f': options.force = true; return true;
    case 'q': options.quiet = true; return true;
    case 'j': return readNumberOption(err, "jobs", argument, 1, 1024, options.jobs);
    case 'h': options.help = true; return true;
    case kVersion: options.version = true; return true;
    default: return false;  // getopt_long has said what is wrong
  }
}

}  // namespace

std::optional<ConvOptions> parseConvOptions(int argc, char** argv, std::FILE* err) {
  ConvOptions options;
  ::opterr = 1;
  ::optind = 1;
  int option;
  while ((option = ::getopt_long(argc, argv, "o:t:fqj:h", kLongOptions, nullptr)) != -1) {
    if (option == '?' || option == ':') {
      pointToHelp(err, "scoreconv");
      return std::nullopt;
    }
    if (!readOption(err, option, ::optarg, options)) return std::nullopt;
  }
  for (int i = ::optind; i < argc; ++i) options.files.emplace_back(argv[i]);
  if (options.help || options.version) return options;
  if (!checkFileArguments(err, "scoreconv", options.files)) return std::nullopt;
  if (options.output) options.wad = wadTarget(*options.output);
  if (options.wad && options.to == OutputFormat::Midi) {
    usageError(err, "scoreconv",
               std::string(options.wad->zip ? "scores go into a PK3 archive as MUS scores"
                                            : "a WAD archive holds MUS scores") +
                   ": --to=mid cannot go with -o " + *options.output);
    return std::nullopt;
  }
  return options;
}

std::string convUsage() {
  return "Usage: scoreconv [OPTION]... FILE...\n"
         "Convert MUS scores to Standard MIDI Files, and MIDI files to MUS scores:\n"
         "each FILE a MUS or MIDI file, a WAD or PK3 archive (every MUS lump in it;\n"
         "with -t mus, every MIDI lump), ARCHIVE:LUMP, or - for standard input.\n"
         "Each output is named after its input: SONG.MUS gives SONG.mid, SONG.mid\n"
         "gives SONG.mus, a lump D_INTRO gives D_INTRO.mid.\n"
         "\n"
         "  -o, --output=PATH   with one score, the file to write (- for standard\n"
         "                      output); with several, or an archive, the folder to\n"
         "                      write into (made if missing); default: the current\n"
         "                      folder. A .wad file (or ARCHIVE.WAD:LUMP): a PWAD\n"
         "                      that the scores go into as MUS lumps, made or updated;\n"
         "                      a PK3 that exists (or PK3:MEMBER): they go in as members\n"
         "  -t, --to=FORMAT     mid (the default) or mus; without it, from the\n"
         "                      extension of --output\n"
         "      --rate=N        ticks per second of the scores (1-65535, default 140)\n"
         "      --allow-long    write MUS scores whose events pass the 65535 bytes\n"
         "                      a MUS header can give\n"
         "  -f, --force         overwrite outputs that exist\n"
         "  -q, --quiet         no notes on what was dropped or changed\n"
         "  -j, --jobs=N        convert N scores at a time (default: one per core)\n"
         "  -h, --help          show this help and stop\n"
         "      --version       show the version and stop\n"
         "\n"
         "Exit status: 0 every score converted as it is, 1 converted with notes,\n"
         "2 a FILE could not be read, converted or written, 3 bad usage.\n";
}

}  // namespace scorevue
