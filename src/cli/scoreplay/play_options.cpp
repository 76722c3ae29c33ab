// scoreplay's options, declared once for reading and for --help.
#include "cli/scoreplay/play_options.h"

#include <string_view>

#include "audio/vorbis_comments.h"
#include "cli/common/gnu_tool.h"
#include "cli/common/option_parser.h"

namespace scorevue {
namespace {

constexpr std::string_view kTimeWanted = "seconds (12.5) or m:ss.mmm";

std::string playTail() {
  std::string tail =
      "After the last loop the release tails play on until the output is silent, or\n"
      "for 3 seconds at most. With --loop-tags the file holds the score twice and\n"
      "loops over its second pass, as the game loops it: LOOP_START, LOOPSTART,\n"
      "LOOPLENGTH and LOOP_END tags, in sample frames, or a WAV smpl chunk. Every\n"
      "file is tagged with its TITLE, ALBUM, TRACKNUMBER and ENCODER.\n";
  if (!audio::writesVorbisComments())
    tail += "This build writes no tags into FLAC, OGG or Opus files (built without TagLib).\n";
  tail +=
      "\n"
      "Exit status: 0 every score rendered, 1 one had nothing to render, 2 a FILE or\n"
      "the bank could not be read or an output could not be written, 3 bad usage.\n";
  return tail;
}

// A number option whose target stays empty unless it is given, its
// default shown as a number.
template <class Target>
void optionalNumber(OptionParser& parser, const std::string& name, const std::string& argument, NumberRange range,
                    std::string help, std::string_view shownDefault, std::optional<Target>& target) {
  parser.value(0, name, argument, numberHelp(std::move(help), range, shownDefault),
               [&target, range, name](std::string_view text) {
                 const auto number = readDigits(text, range.low, range.high);
                 if (!number) return numberWanted(name, range, text);
                 target = static_cast<Target>(*number);
                 return std::string();
               });
}

OptionParser playParser(PlayOptions& options) {
  play::RenderOptions& render = options.render;
  OptionParser parser("scoreplay",
                      "Usage: scoreplay [OPTION]... FILE...\n"
                      "Render MUS scores to WAV, FLAC, OGG Vorbis or OGG Opus files: as the game's\n"
                      "FM sound card played them (an emulated OPL chip, driven as the original music\n"
                      "driver drove it), or through a SoundFont. Each FILE is a MUS file, a WAD or\n"
                      "PK3 archive (every MUS lump in it), ARCHIVE:LUMP, or - for standard input.\n"
                      "Each output is named after its input: SONG.MUS gives SONG.wav, a lump\n"
                      "D_INTRO gives D_INTRO.wav.\n",
                      playTail());
  const WritingTexts texts{
      .outputHelp =
          "with one score, the file to write (- for standard output, in the format -t names); with "
          "several, or an archive, the folder to write into (made if missing); default: the current folder",
      .formatLongName = "format",
      .quietHelp = "print nothing but errors",
      .jobsHelp = "render N scores at a time",
  };
  addOutputOptions<SoundFileType>(parser, options, kPlayFormats, texts);
  parser.choice<play::SynthKind>(0, "synth", "SYNTH", "synth",
                                 {{"opl", play::SynthKind::Opl, "OPL2, 9 voices, the same sound on both sides"},
                                  {"opl3", play::SynthKind::Opl3, "18 voices, panned"},
                                  {"soundfont", play::SynthKind::SoundFont, ""}},
                                 {}, "{}", render.synth);
  parser.text(0, "bank", "FILE",
              "the FM instrument bank: a GENMIDI lump, an OP2 file, or a WAD or PK3 archive holding a GENMIDI lump "
              "(default: the GENMIDI lump of the score's archive, or of the PK3 holding it, else of an installed "
              "Freedoom IWAD)",
              options.bank, "wants a file name");
  parser.text(0, "soundfont", "FILE", "the SoundFont for --synth=soundfont (default: the system's default-GM.sf2)",
              options.soundfont, "wants a file name");
  parser.number(0, "sample-rate", "N", {8000, 192000, "44100, 48000 for opus"}, "samples per second",
                options.sampleRate);
  addRateOption(parser, "ticks per second of the scores", render.ticksPerSecond);
  parser.time(0, "from", "TIME",
              "start here: seconds (12.5) or m:ss.mmm; what comes before (instruments, volumes, pan, wheel) is "
              "applied silently",
              kTimeWanted, render.fromMilliseconds);
  parser.time(0, "to", "TIME", "end here", kTimeWanted, render.toMilliseconds);
  optionalNumber(parser, "loops", "N", {1, 100}, "play each score N times, as the game loops it", "1", options.loops);
  parser.time(0, "fade", "SECONDS", "fade out over the last SECONDS of the music", kTimeWanted,
              render.fadeMilliseconds);
  parser.flag(0, "loop-tags", "two passes of each score, tagged to loop over the second", render.loopTags);
  optionalNumber(parser, "quality", "Q", {0, 10},
                 "the quality of ogg and opus, on oggenc's scale; opus's bit rate is 32 + 16 x Q kbit/s", "6",
                 options.quality);
  parser.text(0, "title", "TEXT", "the TITLE tag of the one score (default: its lump's or file's name)", options.title);
  parser.text(0, "album", "TEXT", "the ALBUM tag (default: the archive's file name)", options.album);
  addRunOptions(parser, options, texts);
  return parser;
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
  play::RenderOptions& render = options.render;
  render.loops = options.loops.value_or(1);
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
  if (render.loopTags) {
    // The loop is the second of two whole passes from the score's start.
    const char* contradicted = options.loops                 ? "--loops"
                               : render.toMilliseconds       ? "--to"
                               : render.fadeMilliseconds > 0 ? "--fade"
                               : render.fromMilliseconds > 0 ? "--from"
                                                             : nullptr;
    if (contradicted != nullptr) {
      usageError(err, "scoreplay", std::string("--loop-tags and ") + contradicted + " contradict each other");
      return std::nullopt;
    }
  }
  return options;
}

std::string playUsage() {
  PlayOptions options;
  return playParser(options).help();
}

}  // namespace scorevue
