// Reading scoreplay's options with getopt_long.
#include "cli/scoreplay/play_options.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>

#include "cli/common/gnu_tool.h"
#include "cli/common/time_argument.h"

namespace scorevue {
namespace {

enum LongOnly : int { kSynth = 256, kBank, kSoundfont, kSampleRate, kRate, kFrom, kTo, kLoops, kFade, kVersion };

constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, 't'},
    {"synth", required_argument, nullptr, kSynth},
    {"bank", required_argument, nullptr, kBank},
    {"soundfont", required_argument, nullptr, kSoundfont},
    {"sample-rate", required_argument, nullptr, kSampleRate},
    {"rate", required_argument, nullptr, kRate},
    {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},
    {"loops", required_argument, nullptr, kLoops},
    {"fade", required_argument, nullptr, kFade},
    {"force", no_argument, nullptr, 'f'},
    {"quiet", no_argument, nullptr, 'q'},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

struct Named {
  std::string_view text;
  play::SynthKind synth;
};
constexpr Named kSynths[] = {
    {"opl", play::SynthKind::Opl},
    {"opl3", play::SynthKind::Opl3},
    {"soundfont", play::SynthKind::SoundFont},
};

bool fail(std::FILE* err, const std::string& message) {
  usageError(err, "scoreplay", message);
  return false;
}

bool readNumberOption(std::FILE* err, const char* name, const char* text, std::uint32_t low, std::uint32_t high,
                      std::uint32_t& into) {
  return scorevue::readNumberOption(err, "scoreplay", name, text, low, high, into);
}

bool readTimeOption(std::FILE* err, const char* name, const char* text, std::uint64_t& into) {
  const auto time = readTime(text);
  if (!time) return fail(err, "--" + std::string(name) + " wants seconds (12.5) or m:ss.mmm, not '" + text + "'");
  into = *time;
  return true;
}

bool readOption(std::FILE* err, int option, const char* argument, PlayOptions& options) {
  play::RenderOptions& render = options.render;
  switch (option) {
    case 'o':
      if (*argument == '\0') return fail(err, "--output wants a file or folder name");
      options.output = argument;
      return true;
    case 't':
      if (std::string_view(argument) == "wav") {
        options.to = SoundFileType::Wav;
      } else if (std::string_view(argument) == "flac") {
        options.to = SoundFileType::Flac;
      } else {
        return fail(err, "unknown output format '" + std::string(argument) + "' (wav or flac)");
      }
      return true;
    case kSynth:
      for (const Named& synth : kSynths)
        if (synth.text == argument) {
          render.synth = synth.synth;
          return true;
        }
      return fail(err, "unknown synth '" + std::string(argument) + "' (opl, opl3 or soundfont)");
    case kBank:
      if (*argument == '\0') return fail(err, "--bank wants a file name");
      options.bank = argument;
      return true;
    case kSoundfont:
      if (*argument == '\0') return fail(err, "--soundfont wants a file name");
      options.soundfont = argument;
      return true;
    case kSampleRate: return readNumberOption(err, "sample-rate", argument, 8000, 192000, render.sampleRate);
    case kRate: return readNumberOption(err, "rate", argument, 1, 65535, render.ticksPerSecond);
    case kFrom: return readTimeOption(err, "from", argument, render.fromMilliseconds);
    case kTo: {
      std::uint64_t to = 0;
      if (!readTimeOption(err, "to", argument, to)) return false;
      render.toMilliseconds = to;
      return true;
    }
    case kLoops: {
      std::uint32_t loops = 0;
      if (!readNumberOption(err, "loops", argument, 1, 100, loops)) return false;
      render.loops = loops;
      return true;
    }
    case kFade: return readTimeOption(err, "fade", argument, render.fadeMilliseconds);
    case 'f': options.force = true; return true;
    case 'q': options.quiet = true; return true;
    case 'j': {
      std::uint32_t jobs = 0;
      if (!readNumberOption(err, "jobs", argument, 1, 1024, jobs)) return false;
      options.jobs = jobs;
      return true;
    }
    case 'h': options.help = true; return true;
    case kVersion: options.version = true; return true;
    default: return false;  // getopt_long has said what is wrong
  }
}

}  // namespace

std::optional<PlayOptions> parsePlayOptions(int argc, char** argv, std::FILE* err) {
  PlayOptions options;
  ::opterr = 1;
  ::optind = 1;
  int option;
  while ((option = ::getopt_long(argc, argv, "o:t:fqj:h", kLongOptions, nullptr)) != -1) {
    if (option == '?' || option == ':') {
      pointToHelp(err, "scoreplay");
      return std::nullopt;
    }
    if (!readOption(err, option, ::optarg, options)) return std::nullopt;
  }
  for (int i = ::optind; i < argc; ++i) options.files.emplace_back(argv[i]);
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
  return options;
}

std::string playUsage() {
  return "Usage: scoreplay [OPTION]... FILE...\n"
         "Render MUS scores to WAV or FLAC files: as the game's FM sound card played\n"
         "them (an emulated OPL chip, driven as the original music driver drove it),\n"
         "or through a SoundFont. Each FILE is a MUS file, a WAD or PK3 archive (every\n"
         "MUS lump in it), ARCHIVE:LUMP, or - for standard input. Each output is named\n"
         "after its input: SONG.MUS gives SONG.wav, a lump D_INTRO gives D_INTRO.wav.\n"
         "\n"
         "  -o, --output=PATH     with one score, the file to write (- for standard\n"
         "                        output: WAV, or FLAC with -t flac); with several,\n"
         "                        or an archive, the folder to write into (made if\n"
         "                        missing); default: the current folder\n"
         "  -t, --format=FORMAT   wav (the default) or flac, 16-bit; without it, from\n"
         "                        the extension of --output\n"
         "      --synth=SYNTH     opl (9 voices, mono, the default), opl3 (18 voices,\n"
         "                        stereo) or soundfont\n"
         "      --bank=FILE       the FM instrument bank: a GENMIDI lump, an OP2 file,\n"
         "                        or a WAD or PK3 archive holding a GENMIDI lump\n"
         "                        (default: the GENMIDI lump of the score's archive,\n"
         "                        else of an installed Freedoom IWAD)\n"
         "      --soundfont=FILE  the SoundFont for --synth=soundfont (default: the\n"
         "                        system's default-GM.sf2)\n"
         "      --sample-rate=N   samples per second, 8000-192000 (default 44100)\n"
         "      --rate=N          ticks per second of the scores (1-65535, default 140)\n"
         "      --from=TIME       start here: seconds (12.5) or m:ss.mmm; what comes\n"
         "                        before (instruments, volumes, pan, wheel) is applied\n"
         "                        silently\n"
         "      --to=TIME         end here\n"
         "      --loops=N         play each score N times, as the game loops it\n"
         "                        (1-100, default 1)\n"
         "      --fade=SECONDS    fade out over the last SECONDS of the music\n"
         "  -f, --force           overwrite outputs that exist\n"
         "  -q, --quiet           print nothing but errors\n"
         "  -j, --jobs=N          render N scores at a time (default: one per core)\n"
         "  -h, --help            show this help and stop\n"
         "      --version         show the version and stop\n"
         "\n"
         "After the last loop the release tails play on until the output is silent, or\n"
         "for 3 seconds at most.\n"
         "\n"
         "Exit status: 0 every score rendered, 2 a FILE or the bank could not be read\n"
         "or an output could not be written, 3 bad usage.\n";
}

}  // namespace scorevue
