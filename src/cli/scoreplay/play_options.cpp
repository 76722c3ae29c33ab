// scoreplay's options, declared once for reading and for --help.
#include "cli/scoreplay/play_options.h"

#include <string_view>
#include <vector>

#include "chips/chip_cores.h"
#include "cli/common/gnu_tool.h"
#include "cli/common/option_parser.h"
#include "play/dc_blocker.h"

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
                      "After the last loop the release tails play on until the output is silent\n"
                      "(below -90 dBFS), or for 10 seconds at most; their last 50 ms fade out.\n"
                      "\n"
                      "Exit status: 0 every score rendered, 2 a FILE or the bank could not be read\n"
                      "or an output could not be written, 3 bad usage.\n");
  const WritingTexts texts{
      .outputHelp =
          "with one score, the file to write (- for standard output: WAV, or FLAC with -t flac); with "
          "several, or an archive, the folder to write into (made if missing); default: the current folder",
      .formatLongName = "format",
      .quietHelp = "print nothing but errors",
      .jobsHelp = "render N scores at a time",
  };
  addOutputOptions<SoundFileType>(parser, options, kPlayFormats, texts);
  parser.choice<play::SynthKind>(0, "synth", "SYNTH", "synth",
                                 {{"opl", play::SynthKind::Opl, "9 voices, mono"},
                                  {"opl3", play::SynthKind::Opl3, "18 voices, stereo"},
                                  {"soundfont", play::SynthKind::SoundFont, ""}},
                                 {}, "{}", render.synth);
  std::vector<OptionChoice<chips::ChipCore>> cores;
  for (const chips::CoreRow& row : chips::chipCores())
    cores.push_back({std::string(row.name), row.core, std::string(row.what) + (row.opl3 ? ", OPL3" : ", OPL2 only")});
  parser.choice<chips::ChipCore>(0, "emulator", "CORE", "emulator", std::move(cores), {},
                                 "the emulated chip of the FM synths: {}", render.emulator);
  parser.flag(0, "raw",
              "the chip's output as it comes, its offset from zero kept (default: through a " +
                  std::to_string(static_cast<int>(play::kDcCornerHz)) + " Hz high-pass, as a sound card's output)",
              render.raw);
  parser.flag(0, "swapped-stereo",
              "with --synth=opl3, the sides as the game's driver sent them: swapped (default: put right)",
              render.swappedStereo);
  parser.text(0, "bank", "FILE",
              "the FM instrument bank: a GENMIDI lump, an OP2 file, or a WAD or PK3 archive holding a GENMIDI lump "
              "(default: the GENMIDI lump of the score's archive, else of an installed Freedoom IWAD)",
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
  addRunOptions(parser, options, texts);
  return parser;
}

// The cores that emulate an OPL3, "nuked or dosbox".
std::string opl3Cores() {
  std::vector<std::string> names;
  for (const chips::CoreRow& row : chips::chipCores())
    if (row.opl3) names.emplace_back(row.name);
  return listed(names);
}

}  // namespace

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
  const chips::CoreRow& core = chips::coreRow(render.emulator);
  if (render.synth == play::SynthKind::Opl3 && !core.opl3) {
    usageError(err, "scoreplay",
               "--emulator=" + std::string(core.name) + " emulates an OPL2 only: --synth=opl3 needs an OPL3 (" +
                   opl3Cores() + ")");
    return std::nullopt;
  }
  if (render.chips > 1 && core.oneAtATime) {
    usageError(err, "scoreplay",
               "--emulator=" + std::string(core.name) + " makes one chip at a time: --chips needs another emulator");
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
  PlayOptions options;
  return playParser(options).help();
}

}  // namespace scorevue
