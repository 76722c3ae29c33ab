// Rendering a subject: its synthesizer made, its frames written through a
// sound file that appears only when whole, or copied to standard output.
#include "cli/scoreplay/play_render.h"

#include <cerrno>

#include "audio/sound_file.h"
#include "audio/soundfont_synth.h"
#include "cli/common/gnu_tool.h"
#include "cli/common/midi_subject.h"
#include "output/atomic_file.h"
#include "play/opl_playback.h"
#include "play/render_score.h"
#include "play/sound_file_frames.h"
#include "play/soundfont_playback.h"
#include "score/score_header.h"

namespace scorevue {
namespace {

// The most of a score on a pipe that is kept in memory to be played.
constexpr std::uint64_t kLargestStreamedScore = 64 << 20;

PlayOutcome failure(const std::string& name, const std::string& message) {
  PlayOutcome outcome;
  outcome.failed = true;
  addMessageLine(outcome.lines, name, "error", message);
  return outcome;
}

std::string displayed(const std::string& output) { return output == kStandardOutputName ? "standard output" : output; }

// The synthesizer the options ask for, or why there is none.
std::unique_ptr<play::PlaybackSynth> makeSynth(const PlayOptions& options, const PlaySetup& setup, std::string& error) {
  const play::RenderOptions& render = options.render;
  if (render.synth == play::SynthKind::SoundFont) {
    const std::uint32_t rate = play::soundfontRate(render.ticksPerSecond, render.sampleRate);
    std::unique_ptr<audio::SoundFontSynth> synth = audio::SoundFontSynth::open(setup.soundfont, rate, error);
    if (!synth) return nullptr;
    return std::make_unique<play::SoundFontPlayback>(std::move(synth), rate);
  }
  return std::make_unique<play::OplPlayback>(*setup.bank, play::driverOptions(render));
}

}  // namespace

PlayOutcome renderItem(const PlayItem& item, const PlayOptions& options, const PlaySetup& setup, std::FILE* out) {
  if (!item.subject) {
    PlayOutcome outcome;
    outcome.failed = !item.error.empty();
    if (outcome.failed) addMessageLine(outcome.lines, item.name, "error", item.error);
    if (!outcome.failed && !options.quiet) addMessageLine(outcome.lines, item.name, "note", item.note);
    return outcome;
  }
  if (!item.error.empty()) return failure(item.name, item.error);
  const LoadedBytes loaded = item.subject->load();
  if (!loaded.bytes) return failure(item.name, loaded.error);
  // Each loop reads the score from its start, so a stream is kept whole first.
  std::optional<ByteSource> bytes = loaded.bytes->keptWhole(kLargestStreamedScore);
  if (!bytes && errno == EFBIG) return failure(item.name, "more than 64 MiB on a pipe: too large to play");
  if (!bytes) return failure(item.name, "cannot be read");
  // A MIDI file plays as the score the game made of it, with its notes.
  std::vector<std::string> notes;
  if (item.subject->kind == FileKind::Midi) {
    std::optional<GameScore> game = midiAsTheGame(*bytes, options.render.ticksPerSecond);
    if (!game) return failure(item.name, "cannot be read");
    if (!game->mus) return failure(item.name, "a MIDI file that cannot be read: " + game->error);
    bytes = ByteSource::ofMemory(game->mus);
    notes = std::move(game->notes);
  }
  const play::ScoreOpener open = [&bytes] { return bytes->open(); };
  {
    const std::unique_ptr<ScoreFile> file = open();
    if (!file || !readScoreHeader(*file)) return failure(item.name, "not a MUS score");
  }
  std::string error;
  const std::unique_ptr<play::PlaybackSynth> synth = makeSynth(options, setup, error);
  if (!synth) return failure(item.name, error);

  // The bytes go to a file that appears when whole, or, for standard
  // output, to a temporary file copied out at the end: a sound file's
  // header is written last.
  const bool toStream = item.output == kStandardOutputName;
  std::optional<AtomicFile> file;
  std::unique_ptr<audio::SoundBytes> target;
  if (toStream) {
    auto temporary = std::make_unique<audio::TemporaryBytes>();
    if (!temporary->ok()) return failure(item.name, "cannot make a temporary file: " + temporary->error());
    target = std::move(temporary);
  } else {
    file.emplace(item.output, options.force ? AtomicFile::Replace::Allowed : AtomicFile::Replace::Never);
    if (file->failed()) return failure(item.name, "cannot write " + item.output + ": " + file->error());
    target = std::make_unique<audio::AtomicFileBytes>(*file);
  }
  audio::SoundFileWriter writer(*target, item.type, options.render.sampleRate);
  if (!writer.ok()) return failure(item.name, "cannot write " + displayed(item.output) + ": " + writer.error());
  play::SoundFileFrames frames(writer);
  const play::Rendering rendering = play::renderScore(open, options.render, *synth, frames);
  PlayOutcome outcome;
  if (rendering.nothing) {
    // No file, and nothing on standard output: the temporary file goes with
    // `file` or `target`. The note is why the status is not 0, so -q keeps it.
    outcome.nothing = true;
    if (!options.quiet)
      for (const std::string& note : notes) addMessageLine(outcome.lines, item.name, "note", note);
    for (const std::string& note : rendering.notes) addMessageLine(outcome.lines, item.name, "note", note);
    return outcome;
  }
  const bool closed = writer.close();
  if (!rendering.rendered && !rendering.sinkFailed) return failure(item.name, rendering.error);
  if (!rendering.rendered || !closed)
    return failure(item.name, "cannot write " + displayed(item.output) + ": " + writer.error());
  if (toStream) {
    auto& temporary = static_cast<audio::TemporaryBytes&>(*target);
    if (!temporary.copyTo(out)) return failure(item.name, "cannot write standard output: " + temporary.error());
  } else if (!file->commit()) {
    return failure(item.name, "cannot write " + item.output + ": " + file->error());
  }
  if (!options.quiet) {
    notes.insert(notes.end(), rendering.notes.begin(), rendering.notes.end());
    for (const std::string& note : notes) addMessageLine(outcome.lines, item.name, "note", note);
  }
  return outcome;
}

}  // namespace scorevue
