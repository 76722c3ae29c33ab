// Rendering a subject: its synthesizer made, its frames written through a
// sound file that appears only when whole, or copied to standard output.
#include "cli/scoreplay/play_render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_file.h"
#include "audio/soundfont_synth.h"
#include "audio/vorbis_comments.h"
#include "cli/common/gnu_tool.h"
#include "cli/common/midi_subject.h"
#include "cli/common/output_target.h"
#include "cli/scoreplay_base/play_log.h"
#include "cli/scoreplay_base/play_score.h"
#include "midi/smf_reader.h"
#include "play/opl_playback.h"
#include "play/render_midi.h"
#include "play/sound_file_frames.h"
#include "play/soundfont_playback.h"
#include "score/music_facts.h"
#include "score/score_header.h"
#include "timeline/render_score.h"

namespace scorevue {

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string unfitSoundfont(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
  const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  ::close(fd);
  if (folder) return std::strerror(EISDIR);
  if (!audio::isSoundFont(path)) return "not a SoundFont (no RIFF sfbk header)";
  return {};
}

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

namespace {

// How a subject's frames are made, once its output is open.
using MakeFrames = std::function<play::Rendering(play::FrameSink&)>;

// The frames made into the item's sound file (or standard output), tagged,
// put in place when whole; the notes said after `notes`.
PlayOutcome writeSound(const PlayItem& item, const PlayOptions& options, const PlaySetup& setup, std::FILE* out,
                       const std::optional<play::LoopFrames>& loop, const MakeFrames& makeFrames,
                       std::vector<std::string> notes) {
  const audio::SoundFormat sound = soundFormatOf(item.type).value_or(audio::SoundFormat::Wav);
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
  audio::SoundFileWriter writer(*bytesOut, sound, options.render.sampleRate, 2, fileExtras(setup.tags, loop, options));
  if (!writer.ok())
    return ItemReport::failure(item.name, "cannot write " + shownOutput(item.output) + ": " + writer.error());
  play::SoundFileFrames frames(writer);
  const play::Rendering rendering = makeFrames(frames);
  notes.insert(notes.end(), rendering.readingNotes.begin(), rendering.readingNotes.end());
  // No file, and nothing on standard output: the temporary file goes with
  // `target` or `bytesOut`. The note of why is said even with -q.
  if (rendering.nothing) {
    std::vector<std::string> said = options.quiet ? std::vector<std::string>{} : notes;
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
  if (options.render.headerChannels && rendering.outsideChannel)
    notes.push_back(outsideChannelNote(*rendering.outsideChannel));
  notes.insert(notes.end(), rendering.notes.begin(), rendering.notes.end());
  return ItemReport::made(item.name, notes, options.quiet);
}

// A MIDI file through the SoundFont synthesizer, as a MIDI player plays it:
// its own events, not the score the game made of them.
PlayOutcome renderMidiItem(const PlayItem& item, const PlayOptions& options, const PlaySetup& setup,
                           const ByteSource& bytes, std::FILE* out) {
  const std::optional<std::vector<std::uint8_t>> midi = midiFileBytes(bytes);
  if (!midi) return ItemReport::failure(item.name, "cannot be read");
  const play::RenderOptions& render = options.render;
  std::optional<play::LoopFrames> loop;
  if (render.loopTags) loop = play::loopOfMidiRendering(*midi, render);
  {
    const midi::SmfReader reader(*midi);
    if (!reader.score().error.empty())
      return ItemReport::failure(item.name, "a MIDI file that cannot be read: " + reader.score().error);
  }
  const std::uint32_t rate = play::midiSynthRate(render.sampleRate);
  std::string error;
  const std::unique_ptr<audio::SoundFontSynth> synth = audio::SoundFontSynth::open(setup.soundfont, rate, error);
  if (!synth) return ItemReport::failure(item.name, error);
  const MakeFrames makeFrames = [&](play::FrameSink& sink) {
    return play::renderMidi(*midi, render, *synth, rate, sink);
  };
  return writeSound(item, options, setup, out, loop, makeFrames, {});
}

}  // namespace

PlayOutcome renderItem(const PlayItem& item, const PlayOptions& options, const PlaySetup& setup, std::FILE* out) {
  if (!item.subject) return ItemReport::message(item, options.quiet);
  if (!item.error.empty()) return ItemReport::failure(item.name, item.error);
  if (const std::optional<reglog::LogFormat> log = logFormatOf(item.type))
    return logItem(item, *log, options, *setup.bank, logTags(item, options.render), out);
  ItemScore kept = keptBytes(item);
  if (kept.failure) return *kept.failure;
  // A MIDI file goes to the SoundFont synthesizer as MIDI; to the FM
  // driver as the score the game made of it, with its notes.
  if (item.subject->kind == FileKind::Midi && options.render.synth == play::SynthKind::SoundFont)
    return renderMidiItem(item, options, setup, *kept.bytes, out);
  ItemScore score = driverScore(item, std::move(kept), options);
  if (score.failure) return *score.failure;
  const play::ScoreOpener open = [&score] { return score.bytes->open(); };
  std::string error;
  const std::unique_ptr<play::PlaybackSynth> synth = makeSynth(options, setup, error);
  if (!synth) return ItemReport::failure(item.name, error);
  // The loop is known before the first frame: a WAV file's header holds it.
  std::optional<play::LoopFrames> loop;
  if (options.render.loopTags) {
    loop = play::loopOfRendering(open, options.render);
    if (!loop) return ItemReport::failure(item.name, "not a MUS score");
  }
  const MakeFrames makeFrames = [&](play::FrameSink& sink) {
    return play::renderScore(open, options.render, *synth, sink);
  };
  return writeSound(item, options, setup, out, loop, makeFrames, std::move(score.midiNotes));
}

}  // namespace scorevue
