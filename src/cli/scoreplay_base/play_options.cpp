// scoreplay's options, declared once for reading and for --help.
#include "cli/scoreplay_base/play_options.h"

#include <string_view>
#include <vector>

#include "cli/common/gnu_tool.h"
#include "cli/common/option_parser.h"
#include "opl/dmx_volume.h"
#include "opl/driver_version.h"
#include "opl/voice_lists.h"
#include "sound_choices/chip_core.h"
#include "sound_choices/dc_corner.h"
#include "sound_choices/vorbis_tags.h"

namespace scorevue {
namespace {

// Turns the command line into a PlayOptions, or prints one usage error and gives nothing.
// playParser ties each option to a field of the caller's object, which therefore has to outlive
// the parser. parsePlayOptions fills such an object, derives what later checks read, then tests
// the combinations of options one check after another, stopping at the first that fails. playUsage
// builds the same parser just for its help text, so reading and help cannot drift apart.
constexpr std::string_view kTimeWanted = "seconds (12.5) or m:ss.mmm";

// The driver versions by their own names and the games', a game's name
// noted with the version it stands for.
std::vector<OptionChoice<opl::DriverVersion>> driverChoices() {
  std::vector<OptionChoice<opl::DriverVersion>> choices;
  for (const opl::DriverVersionName& entry : opl::kDriverVersionNames) {
    // An entry without games is noted with the name of its version instead, so that an alias shows
    // what it stands for.
    const std::string_view note = entry.games.empty() ? opl::driverVersionName(entry.version) : entry.games;
    choices.push_back({std::string(entry.name), entry.version, std::string(note)});
  }
  return choices;
}

std::string playTail() {
  std::string tail =
      "After the last loop the release tails play on until the output is silent\n"
      "(below -90 dBFS), or for 10 seconds at most; their last 50 ms fade out. A VGM\n"
      "log with --loops above 1 holds the score once and tells its player to loop it.\n"
      "With --loop-tags the file holds the score twice and loops over its second\n"
      "pass, as the game loops it: LOOP_START, LOOPSTART, LOOPLENGTH and LOOP_END\n"
      "tags, in sample frames, or a WAV smpl chunk. Every sound file is tagged with\n"
      "its TITLE, ALBUM, TRACKNUMBER and ENCODER.\n";
  // Asked of the build when the help is made, because the paragraph above says that every sound
  // file is tagged.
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
  // The lambda runs during parsing, after this function has returned: range and name are therefore
  // copied, while target is a reference into the caller's PlayOptions. An empty string returned
  // means the value was taken, other text is the error. A refused value leaves target as it was.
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
                      "driver drove it), or through a SoundFont; or log what the driver wrote to the\n"
                      "chip, as a VGM or DRO file. Each FILE is a MUS or MIDI file (a MIDI file plays\n"
                      "as the MUS score the game converted it to), a WAD or PK3 archive (every MUS\n"
                      "and MIDI lump in it), ARCHIVE:LUMP, or - for standard input. Each output is\n"
                      "named after its input: SONG.MUS gives SONG.wav, a lump D_INTRO gives\n"
                      "D_INTRO.wav.\n",
                      playTail());
  const WritingTexts texts{
      .outputHelp =
          "with one score, the file to write (- for standard output, in the format -t names); with "
          "several, or an archive, the folder to write into (made if missing); default: the current folder",
      .formatLongName = "format",
      .quietHelp = "print nothing but errors",
      .jobsHelp = "render N scores at a time",
  };
  addOutputOptions<PlayFormat>(parser, options, kPlayFormats, texts);
  // The names come from synthName, which the encoder tag uses too, so the option and the tag spell
  // a synth alike.
  parser.choice<play::SynthKind>(
      0, "synth", "SYNTH", "synth",
      {{std::string(synthName(play::SynthKind::Opl)), play::SynthKind::Opl,
        "OPL2, 9 voices, the same sound on both sides"},
       {std::string(synthName(play::SynthKind::Opl3)), play::SynthKind::Opl3, "18 voices, panned"},
       {std::string(synthName(play::SynthKind::SoundFont)), play::SynthKind::SoundFont, ""}},
      {}, "{}", render.synth);
  // Filled from the table of chip cores, so a core added there turns up in this option, and in
  // opl3Cores() if it emulates an OPL3.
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
              "(default: the GENMIDI lump of the score's archive, or of the PK3 holding it, else of an installed "
              "Freedoom IWAD)",
              options.bank, "wants a file name");
  parser.text(0, "soundfont", "FILE", "the SoundFont for --synth=soundfont (default: the system's default-GM.sf2)",
              options.soundfont, "wants a file name");
  parser.choice<opl::DriverVersion>(0, "driver", "VERSION", "driver version", driverChoices(), {},
                                    "the FM synths play by the rules of this version of the game's music driver: {}",
                                    render.driverVersion);
  parser.number(0, "music-volume", "N", {0, opl::kHighestVolume},
                "the FM synths clip every channel's volume at N, as the game did at its music volume: 120 is the "
                "game at its loudest, 127 clips nothing",
                render.musicVolume);
  parser.number(0, "chips", "N", {1, opl::kMaxChips},
                "the FM synths play on N chips with N times the voices, an extension: the game had one", render.chips);
  // Remembers that one of these was given, which the values alone cannot tell: an option spelled
  // out at its default looks like one left out. The first callback to run keeps its name, and
  // parsePlayOptions uses it to refuse the option with a SoundFont. Capturing fmOnly by value is
  // enough, as it points to a string literal.
  for (const char* fmOnly : {"emulator", "raw", "swapped-stereo", "driver", "music-volume", "chips"})
    parser.whenGiven(fmOnly, [&options, fmOnly] {
      if (options.fmOption.empty()) options.fmOption = std::string("--") + fmOnly;
    });
  // These two are in the list above as well, so both callbacks of an option have to run.
  // chipOption is kept apart because a register log refuses these two but not, say, --driver,
  // which changes what is written to the chip.
  for (const char* chipOnly : {"emulator", "raw"})
    parser.whenGiven(chipOnly, [&options, chipOnly] {
      if (options.chipOption.empty()) options.chipOption = std::string("--") + chipOnly;
    });
  // The option is the opposite of the field, so it needs a callback that clears headerChannels
  // instead of a bool to set.
  parser.flag(0, "all-channels",
              "play every channel as written; by default an event on a channel the score's header does not name "
              "plays as percussion, as in the game",
              [&render] { render.headerChannels = false; });
  // Stays empty unless given, so that outputRate can choose by format and formatUsageError refuses
  // only a rate that was asked for. The default shown is text of its own and has to be kept in
  // step with kDefaultRate and kOpusRate.
  parser.number(0, "sample-rate", "N", {8000, 192000, "44100, 48000 for opus"}, "samples per second",
                options.sampleRate);
  addRateOption(parser, "ticks per second of the scores", render.ticksPerSecond);
  parser.time(0, "from", "TIME",
              "start here: seconds (12.5) or m:ss.mmm; what comes before (instruments, volumes, pan, wheel) is "
              "applied silently",
              kTimeWanted, render.fromMilliseconds);
  parser.time(0, "to", "TIME", "end here", kTimeWanted, render.toMilliseconds);
  // Held as an optional so that --loops=1 still counts as given, which --pack and --loop-tags
  // refuse. The count used for rendering is render.loops, set in parsePlayOptions, and the "1"
  // shown must match the default there.
  optionalNumber(parser, "loops", "N", {1, 100}, "play each score N times, as the game loops it", "1", options.loops);
  parser.time(0, "fade", "SECONDS", "fade out over the last SECONDS of the music", kTimeWanted,
              render.fadeMilliseconds);
  parser.flag(0, "loop-tags", "two passes of each score, tagged to loop over the second", render.loopTags);
  // Empty unless given, so that formatUsageError can refuse it for lossless formats. The "6" shown
  // repeats kDefaultQuality by hand. For Opus, --quality=3 comes to 32000 + 3 x 16000 = 80000
  // bit/s.
  optionalNumber(parser, "quality", "Q", {0, 10},
                 "the quality of ogg and opus, on oggenc's scale; opus's bit rate is 32 + 16 x Q kbit/s", "6",
                 options.quality);
  parser.text(0, "title", "TEXT", "the TITLE tag of the one score (default: its lump's or file's name)", options.title);
  parser.text(0, "album", "TEXT", "the ALBUM tag (default: the archive's file name)", options.album);
  parser.text(0, "pack", "FOLDER",
              "make a music pack of each ARCHIVE in FOLDER: every score as a loop-tagged file (OGG Vorbis unless -t "
              "names another), and ARCHIVE.cfg naming each by the SHA-1 of its lump",
              options.pack, "wants a folder name");
  parser.flag(0, "pack-pk3", "with --pack, also ARCHIVE-music.pk3 holding the files as music/LUMP.EXT",
              options.packPk3);
  // Declared in every build, with SDL2 or without, so that soundtrackUsageError can say which
  // library is absent instead of the option being unknown.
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
  // Tested outside the --pack branch below, which is not entered when --pack is left out.
  if (options.packPk3 && !options.pack) return "--pack-pk3 goes with --pack";
  if (options.live) {
#ifndef SCOREPLAY_HAVE_SDL2
    return "--play is not in this build: it was built without SDL2 (libsdl2-dev)";
#else
    if (options.pack) return "--play and --pack cannot go together";
    if (options.output || options.to) return "--play writes no file: -o and -t do not go with it";
    if (render.loopTags || options.quality || options.title || options.album)
      return "--play writes no file: --loop-tags, --quality, --title and --album do not go with it";
#endif
  }
  // --play cannot be on here: together with --pack it has already returned an error above, in
  // builds with SDL2 and without.
  if (options.pack) {
    if (options.pack->empty()) return "--pack wants a folder name";
    if (options.output) return "--pack writes into its own folder: -o does not go with it";
    // Each file holds the score from its start and loops as the game does.
    if (options.loops) return "--pack loops each file as the game does: --loops does not go with it";
    // toMilliseconds is an optional, so --to is refused at whatever value; the other two count as
    // unset at 0, so --from=0 passes.
    if (render.toMilliseconds || render.fromMilliseconds != 0 || render.fadeMilliseconds != 0)
      return "--pack renders each score whole: --from, --to and --fade do not go with it";
    if (options.title) return "--title names one score: a music pack holds every score of its archives";
    // Only a format named with -t is looked at. With -t vgm soundFormatOf gives nothing, and the
    // pack is refused.
    if (options.to && !soundFormatOf(*options.to))
      return "--pack writes sound files: -t " + std::string(nameOf<PlayFormat>(kPlayFormats, *options.to)) +
             " is no sound file";
#ifndef SCOREVUE_HAVE_LIBZIP
    if (options.packPk3) return "--pack-pk3 is not in this build: it was built without libzip (libzip-dev)";
#endif
  }
  return {};
}

// Why the options do not go with a register log; empty when they do.
std::string logRefusal(const PlayOptions& options, reglog::LogFormat format) {
  const play::RenderOptions& render = options.render;
  const std::string log = format == reglog::LogFormat::Vgm ? "a VGM log" : "a DRO log";
  if (render.synth == play::SynthKind::SoundFont)
    return log + " holds the FM driver's register writes: it goes with --synth=opl or opl3";
  if (!options.chipOption.empty())
    return options.chipOption + " is for sound files: " + log + " holds the driver's writes, not a chip's sound";
  if (render.fadeMilliseconds > 0) return "--fade is for sound files: " + log + " has no level to fade";
  if (render.loopTags) return "--loop-tags is for sound files: " + log + " has no tags";
  // A rate equal to RenderOptions' own default is let through, since it asks for nothing
  // different; another one could not be honoured by a log, whose time unit is fixed by its format.
  if (options.sampleRate && *options.sampleRate != play::RenderOptions{}.sampleRate)
    return std::string("--sample-rate is for sound files: ") + (format == reglog::LogFormat::Vgm
                                                                    ? "a VGM log counts in samples of 1/44100 s"
                                                                    : "a DRO log counts in milliseconds");
  // Reads render.loops, not options.loops, so parsePlayOptions has to set it before calling here.
  // A format that holds no loop passes this test even with --loops=2 --from=10.
  if (render.loops > 1 && reglog::holdsLoop(format) && (render.fromMilliseconds > 0 || render.toMilliseconds))
    return "--from and --to go with --loops=1 in " + log + ": with more loops it holds the whole score once";
  // The last test belongs to the log format: whether it can hold this kind of chip and this many.
  // Its message, empty when they fit, is returned as it is.
  return reglog::unfitChips(format, {render.synth == play::SynthKind::Opl3, render.chips});
}

// The cores that emulate an OPL3, "nuked or dosbox".
std::string opl3Cores() {
  std::vector<std::string> names;
  for (const chips::CoreRow& row : chips::chipCores())
    if (row.opl3) names.emplace_back(row.name);
  return listed(names);
}

}  // namespace

std::string_view synthName(play::SynthKind synth) {
  switch (synth) {
    case play::SynthKind::Opl: return "opl";
    case play::SynthKind::Opl3: return "opl3";
    case play::SynthKind::SoundFont: return "soundfont";
  }
  // Reached only by a value that has no case above. The switch has no default label, so a compiler
  // that warns about unhandled enumerators can point out a synth added later.
  return "opl";
}

std::optional<reglog::LogFormat> logFormatOf(PlayFormat format) {
  switch (format) {
    case PlayFormat::Vgm: return reglog::LogFormat::Vgm;
    case PlayFormat::Dro: return reglog::LogFormat::Dro;
    // A format added to PlayFormat counts as no log until it gets a case here, and as no sound
    // file until soundFormatOf has one; no warning tells of it.
    default: return std::nullopt;
  }
}

std::optional<audio::SoundFormat> soundFormatOf(PlayFormat format) {
  switch (format) {
    case PlayFormat::Wav: return audio::SoundFormat::Wav;
    case PlayFormat::Flac: return audio::SoundFormat::Flac;
    case PlayFormat::Ogg: return audio::SoundFormat::OggVorbis;
    case PlayFormat::Opus: return audio::SoundFormat::OggOpus;
    default: return std::nullopt;
  }
}

std::optional<PlayOptions> parsePlayOptions(int argc, char** argv, std::FILE* err) {
  PlayOptions options;
  // The parser is const, yet parse() changes options, because it holds references to its fields.
  // For that reason options is filled in place and returned only after parsing.
  const OptionParser parser = playParser(options);
  auto files = parser.parse(argc, argv, err);
  if (!files) return std::nullopt;
  options.files = std::move(*files);
  // Leaves before the checks, so --help works without a FILE and beside options that contradict
  // each other.
  if (options.help || options.version) return options;
  if (!checkFileArguments(err, "scoreplay", options.files)) return std::nullopt;
  play::RenderOptions& render = options.render;
  // Has to come before logRefusal, which reads render.loops.
  render.loops = options.loops.value_or(1);
  // Equal times are refused too, as nothing would lie between them: --from=10 --to=10 compares
  // 10000 <= 10000.
  if (render.toMilliseconds && *render.toMilliseconds <= render.fromMilliseconds) {
    usageError(err, "scoreplay", "--to must come after --from");
    return std::nullopt;
  }
  // The format asked for, by -t or by the extension of -o.
  std::optional<PlayFormat> asked = options.to;
  // -t wins over the extension. When neither tells a format, asked stays empty and the log checks
  // are skipped.
  if (!asked && options.output) asked = formatOfPath<PlayFormat>(kPlayFormats, *options.output);
  if (const std::optional<reglog::LogFormat> log = asked ? logFormatOf(*asked) : std::nullopt) {
    if (const std::string refusal = logRefusal(options, *log); !refusal.empty()) {
      usageError(err, "scoreplay", refusal);
      return std::nullopt;
    }
  }
  const chips::CoreRow& core = chips::coreRow(render.emulator);
  // Only this direction is an error: a core that can do OPL3 is still accepted with --synth=opl.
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
  // --bank needs a test of its own because it is not among the options that set fmOption.
  if (options.bank && render.synth == play::SynthKind::SoundFont) {
    usageError(err, "scoreplay", "--bank is for the FM synths (--synth=opl or opl3)");
    return std::nullopt;
  }
  if (!options.fmOption.empty() && render.synth == play::SynthKind::SoundFont) {
    usageError(err, "scoreplay", options.fmOption + " is for the FM synths (--synth=opl or opl3)");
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
  // Comes last, so a clash found above is the one reported: --play --loop-tags --loops=2 gets the
  // message about --loop-tags and --loops, not the one about --play.
  if (const std::string refused = soundtrackUsageError(options); !refused.empty()) {
    usageError(err, "scoreplay", refused);
    return std::nullopt;
  }
  return options;
}

std::string playUsage() {
  // Nothing is parsed into this object; the parser needs fields to refer to, and they last until
  // help() has made its text.
  PlayOptions options;
  return playParser(options).help();
}

}  // namespace scorevue
