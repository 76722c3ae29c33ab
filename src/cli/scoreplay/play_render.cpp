// Rendering a subject: its synthesizer made, its frames written through a
// sound file that appears only when whole, or copied to standard output.
#include "cli/scoreplay/play_render.h"

#include <cerrno>
#include <string>
#include <vector>

#include "audio/sound_file.h"
#include "audio/soundfont_synth.h"
#include "audio/vorbis_comments.h"
#include "cli/common/gnu_tool.h"
#include "cli/common/midi_subject.h"
#include "cli/common/output_target.h"
#include "cli/scoreplay/play_log.h"
#include "play/opl_playback.h"
#include "play/render_score.h"
#include "play/sound_file_frames.h"
#include "play/soundfont_playback.h"
#include "score/music_facts.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

// The most of a score on a pipe that is kept in memory to be played.
constexpr std::uint64_t kLargestStreamedScore = 64 << 20;

}  // namespace

std::unique_ptr<play::PlaybackSynth> makeSynth(const PlayOptions& options, const PlaySetup& setup, std::string& error) {
  const play::RenderOptions& render = options.render;
  if (render.synth == play::SynthKind::SoundFont) {
    const std::uint32_t rate = play::soundfontRate(render.ticksPerSecond, render.sampleRate);
    std::unique_ptr<audio::SoundFontSynth> synth = audio::SoundFontSynth::open(setup.soundfont, rate, error);
    if (!synth) return nullptr;
    return std::make_unique<play::SoundFontPlayback>(std::move(synth), rate);
  }
  return std::make_unique<play::OplPlayback>(*setup.bank, play::driverOptions(render), play::chipOptions(render));
}

std::string outsideChannelNote(const play::OutsideChannel& outside) {
  const bool secondary = outside.channel >= static_cast<int>(kFirstSecondaryChannel);
  const unsigned count = secondary ? outside.secondaryChannels : outside.primaryChannels;
  return "channel " + std::to_string(outside.channel) + " is outside the header's " + std::to_string(count) +
         (secondary ? " secondary" : " primary") + (count == 1 ? " channel" : " channels") +
         " and plays as percussion, as the game played it; --all-channels plays it as written";
}

PlayOutcome renderItem(const PlayItem& item, const PlayOptions& options, const PlaySetup& setup, std::FILE* out) {
  if (!item.subject) return ItemReport::message(item, options.quiet);
  if (!item.error.empty()) return ItemReport::failure(item.name, item.error);
  const LoadedBytes loaded = item.subject->load();
  if (!loaded.bytes) return ItemReport::failure(item.name, loaded.error);
  // Each loop reads the score from its start, so a stream is kept whole first.
  std::optional<ByteSource> bytes = loaded.bytes->keptWhole(kLargestStreamedScore);
  if (!bytes && errno == EFBIG) return ItemReport::failure(item.name, "more than 64 MiB on a pipe: too large to play");
  if (!bytes) return ItemReport::failure(item.name, "cannot be read");
  // A MIDI file plays as the score the game made of it, with its notes.
  std::vector<std::string> midiNotes;
  if (item.subject->kind == FileKind::Midi) {
    std::optional<GameScore> game = midiAsTheGame(*bytes, options.render.ticksPerSecond);
    if (!game) return ItemReport::failure(item.name, "cannot be read");
    if (!game->mus) return ItemReport::failure(item.name, "a MIDI file that cannot be read: " + game->error);
    bytes = ByteSource::ofMemory(game->mus);
    midiNotes = std::move(game->notes);
  }
  const play::ScoreOpener open = [&bytes] { return bytes->open(); };
  {
    const std::unique_ptr<ScoreFile> file = open();
    if (!file || !readScoreHeader(*file)) return ItemReport::failure(item.name, "not a MUS score");
  }
  if (const std::optional<reglog::LogFormat> log = logFormatOf(item.type))
    return writeLog(item, *log, options, setup, open, midiNotes, out);
  const audio::SoundFormat sound = soundFormatOf(item.type).value_or(audio::SoundFormat::Wav);
  std::string error;
  const std::unique_ptr<play::PlaybackSynth> synth = makeSynth(options, setup, error);
  if (!synth) return ItemReport::failure(item.name, error);

  // The bytes go to the output file; for standard output, to a temporary
  // file copied out at the end: a sound file's header is written last.
  OutputTarget target(item.output, options.force, out);
  if (target.failed()) return ItemReport::failure(item.name, target.failure());
  std::unique_ptr<audio::SoundBytes> bytesOut;
  audio::TemporaryBytes* temporary = nullptr;
  if (target.toStream()) {
    auto made = std::make_unique<audio::TemporaryBytes>();
    if (!made->ok()) return ItemReport::failure(item.name, "cannot make a temporary file: " + made->error());
    temporary = made.get();
    bytesOut = std::move(made);
  } else {
    bytesOut = std::make_unique<audio::AtomicFileBytes>(*target.file());
  }
  // The loop is known before the first frame: a WAV file's header holds it.
  std::optional<play::LoopFrames> loop;
  if (options.render.loopTags) {
    loop = play::loopOfRendering(open, options.render);
    if (!loop) return ItemReport::failure(item.name, "not a MUS score");
  }
  audio::SoundFileWriter writer(*bytesOut, sound, options.render.sampleRate, 2, fileExtras(setup.tags, loop, options));
  if (!writer.ok())
    return ItemReport::failure(item.name, "cannot write " + shownOutput(item.output) + ": " + writer.error());
  play::SoundFileFrames frames(writer);
  const play::Rendering rendering = play::renderScore(open, options.render, *synth, frames);
  // No file, and nothing on standard output: the temporary file goes with
  // `target` or `bytesOut`. The note of why is said even with -q.
  if (rendering.nothing) {
    std::vector<std::string> said = options.quiet ? std::vector<std::string>{} : midiNotes;
    said.insert(said.end(), rendering.notes.begin(), rendering.notes.end());
    return ItemReport::nothingMade(item.name, said);
  }
  const bool closed = writer.close();
  if (!rendering.rendered && !rendering.sinkFailed) return ItemReport::failure(item.name, rendering.error);
  if (!rendering.rendered || !closed)
    return ItemReport::failure(item.name, "cannot write " + shownOutput(item.output) + ": " + writer.error());
  // Tags libsndfile cannot write go into the whole file before it is put in
  // place (nothing to tag on a device such as /dev/null).
  if (audio::hasVorbisComments(sound) && audio::writesVorbisComments()) {
    if (const int fd = bytesOut->rewritableDescriptor(); fd >= 0) {
      const std::string tagError = audio::writeVorbisComments(fd, sound, vorbisComments(setup.tags, rendering.loop));
      if (!tagError.empty())
        return ItemReport::failure(item.name, "cannot write the tags of " + shownOutput(item.output) + ": " + tagError);
    }
  }
  if (temporary != nullptr && !temporary->copyTo(out))
    return ItemReport::failure(item.name, "cannot write " + shownOutput(item.output) + ": " + temporary->error());
  if (!target.commit()) return ItemReport::failure(item.name, target.failure());
  std::vector<std::string> notes = std::move(midiNotes);
  if (options.render.headerChannels && rendering.outsideChannel)
    notes.push_back(outsideChannelNote(*rendering.outsideChannel));
  notes.insert(notes.end(), rendering.notes.begin(), rendering.notes.end());
  return ItemReport::made(item.name, notes, options.quiet);
}

}  // namespace scorevue
