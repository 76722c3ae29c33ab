// The MIDI file's timeline: a first reading for its length, then each
// loop's messages at their samples, the quiet stretch before --from, the
// cut at --to, the fade, the channels reset at each loop, and the tails.
#include "play/render_midi.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "midi/midi_numbers.h"
#include "midi/smf_reader.h"
#include "midi/tick_clock.h"
#include "play/output_stage.h"
#include "play/rendering_limits.h"
#include "play/synth_frames.h"
#include "text/tick_time.h"

namespace scorevue::play {
namespace {

using Wide = midi::TickClock::Wide;

constexpr std::uint8_t kChannels = 16;

// Control changes of a channel's reset and end.
constexpr std::uint8_t kBankSelect = 0;
constexpr std::uint8_t kVolume = 7;
constexpr std::uint8_t kPan = 10;
constexpr std::uint8_t kBankSelectLow = 32;
constexpr std::uint8_t kSustain = 64;
constexpr std::uint8_t kSostenuto = 66;
constexpr std::uint8_t kResetAllControllers = 121;
constexpr std::uint8_t kAllNotesOff = 123;
// A channel's state at the start, as General MIDI sets it: volume 100,
// pan centre, a bend range of 2 semitones.
constexpr std::uint8_t kStartVolume = 100;
constexpr std::uint8_t kPanCentre = 64;
constexpr std::uint8_t kStartBendRange = 2;
constexpr std::uint8_t kNullParameter = 127;

std::uint8_t on(std::uint8_t kind, std::uint8_t channel) { return static_cast<std::uint8_t>(kind | channel); }

void control(audio::SoundFontSynth& synth, std::uint8_t channel, std::uint8_t number, std::uint8_t value) {
  synth.message(on(midi::kControlChange, channel), number, value);
}

// A MIDI player's reset at the start of a loop: the notes that sound are
// released (their tails play on), and each channel is as it was at the
// start of the file: its controllers reset, bank and program 0, volume
// 100, pan centre, a bend range of 2 semitones.
void resetChannels(audio::SoundFontSynth& synth) {
  for (std::uint8_t channel = 0; channel < kChannels; ++channel) {
    control(synth, channel, kSustain, 0);
    control(synth, channel, kSostenuto, 0);
    control(synth, channel, kAllNotesOff, 0);
    control(synth, channel, kResetAllControllers, 0);
    control(synth, channel, kBankSelect, 0);
    control(synth, channel, kBankSelectLow, 0);
    synth.message(on(midi::kProgramChange, channel), 0, 0);
    control(synth, channel, kVolume, kStartVolume);
    control(synth, channel, kPan, kPanCentre);
    control(synth, channel, midi::kRegisteredHigh, 0);
    control(synth, channel, midi::kRegisteredLow, 0);
    control(synth, channel, midi::kDataEntry, kStartBendRange);
    control(synth, channel, midi::kDataEntryLow, 0);
    control(synth, channel, midi::kRegisteredHigh, kNullParameter);
    control(synth, channel, midi::kRegisteredLow, kNullParameter);
  }
}

// The end of the music: every note released, held by no pedal.
void releaseAll(audio::SoundFontSynth& synth) {
  for (std::uint8_t channel = 0; channel < kChannels; ++channel) {
    control(synth, channel, kSustain, 0);
    control(synth, channel, kSostenuto, 0);
    control(synth, channel, kAllNotesOff, 0);
  }
}

// A message that starts, stops or presses a note, left out before --from.
bool touchesANote(std::uint8_t status) {
  const auto kind = static_cast<std::uint8_t>(status & 0xF0);
  return kind == midi::kNoteOff || kind == midi::kNoteOn || kind == midi::kKeyPressure;
}

// Times in units of 1 / (1000 x den) seconds, den being the tick clock's:
// both the file's exact times and milliseconds are whole in them. The
// synthesizer starts at --from.
class MidiTime {
 public:
  MidiTime(Wide den, std::uint64_t fromMilliseconds) : den_(den), from_(ofMilliseconds(fromMilliseconds)) {}

  Wide ofExact(Wide exact) const { return exact * 1000; }
  Wide ofMilliseconds(std::uint64_t milliseconds) const { return Wide{milliseconds} * den_; }
  Wide from() const { return from_; }

  // The frame, at `rate` a second, of a time at or after --from.
  std::uint64_t frame(Wide time, std::uint32_t rate) const {
    const Wide since = time > from_ ? time - from_ : 0;
    const Wide unit = den_ * 1000;
    return static_cast<std::uint64_t>((since * rate * 2 + unit) / (unit * 2));
  }

 private:
  Wide den_;
  Wide from_;
};

// The start of the synthesizer's block nearest a frame.
std::uint64_t nearestBlock(std::uint64_t frame) {
  const std::uint64_t block = audio::kSynthBlockFrames;
  return (frame + block / 2) / block * block;
}

// What the first reading of the file finds: its clock's unit, one pass's
// length (the time of its last event, cut at the longest a loop is
// played), its system-exclusive events, and the reader's notes.
struct MidiPass {
  std::string error;
  Wide den = 1;
  Wide length = 0;  // in MidiTime's units
  bool cut = false;
  std::uint64_t sysex = 0;
  std::vector<std::string> notes;
};

MidiPass readPass(std::span<const std::uint8_t> midi, const RenderOptions& options) {
  MidiPass pass;
  midi::SmfReader reader(midi);
  const midi::SmfScore& score = reader.score();
  if (!score.error.empty()) {
    pass.error = score.error;
    return pass;
  }
  midi::TickClock clock(score.division, 1);
  pass.den = clock.den();
  Wide last = 0;
  midi::SmfEvent e;
  while (reader.next(e)) {
    last = clock.exact(e.tick);
    if (e.kind == midi::SmfKind::Tempo) clock.setTempo(e.tick, e.tempo);
    if (e.kind == midi::SmfKind::Sysex) ++pass.sysex;
  }
  const MidiTime time(pass.den, 0);
  pass.length = time.ofExact(last);
  const Wide longest = time.ofMilliseconds(options.longestMilliseconds);
  pass.cut = pass.length > longest;
  if (pass.cut) pass.length = longest;
  pass.notes = score.damage;
  pass.notes.insert(pass.notes.end(), score.notes.begin(), score.notes.end());
  if (pass.sysex != 0)
    pass.notes.push_back(std::to_string(pass.sysex) +
                         (pass.sysex == 1 ? " system-exclusive event was" : " system-exclusive events were") +
                         " skipped: the SoundFont synthesizer is sent the channel messages");
  return pass;
}

LoopFrames loopOf(const MidiTime& time, Wide length, std::uint32_t rate) {
  return {time.frame(length, rate), time.frame(2 * length, rate)};
}

// One pass over the file's events, from `base` on, up to `stop`: an event
// there is played where the pass ends there as the file does, not where it
// is cut (--to, or the longest loop).
void playPass(std::span<const std::uint8_t> midi, const MidiTime& time, Wide base, Wide stop, bool stopIncluded,
              audio::SoundFontSynth& synth, std::uint32_t synthRate, SynthFrames& frames) {
  midi::SmfReader reader(midi);
  midi::TickClock clock(reader.score().division, 1);
  midi::SmfEvent e;
  while (reader.next(e)) {
    const Wide at = base + time.ofExact(clock.exact(e.tick));
    if (at > stop || (at == stop && !stopIncluded)) return;
    if (e.kind == midi::SmfKind::Tempo) clock.setTempo(e.tick, e.tempo);
    if (e.kind != midi::SmfKind::Channel) continue;
    if (at < time.from()) {
      if (!touchesANote(e.status)) synth.message(e.status, e.first, e.second);
      continue;
    }
    frames.renderTo(nearestBlock(time.frame(at, synthRate)));
    synth.message(e.status, e.first, e.second);
  }
}

}  // namespace

std::uint32_t midiSynthRate(std::uint32_t outputRate) {
  return std::clamp(outputRate, audio::kLowestSynthRate, audio::kHighestSynthRate);
}

std::optional<LoopFrames> loopOfMidiRendering(std::span<const std::uint8_t> midi, const RenderOptions& options) {
  const MidiPass pass = readPass(midi, options);
  if (!pass.error.empty()) return std::nullopt;
  return loopOf(MidiTime(pass.den, 0), pass.length, options.sampleRate);
}

Rendering renderMidi(std::span<const std::uint8_t> midi, const RenderOptions& options, audio::SoundFontSynth& synth,
                     std::uint32_t synthRate, FrameSink& sink) {
  Rendering result;
  const MidiPass read = readPass(midi, options);
  if (!read.error.empty()) {
    result.error = "a MIDI file that cannot be read: " + read.error;
    return result;
  }
  result.readingNotes = read.notes;
  const Wide length = read.length;  // of one loop
  if (read.cut) noteLoopCut(options, result);

  const MidiTime time(read.den, options.fromMilliseconds);
  const unsigned loops = options.loopTags ? 2 : options.loops;
  // Where the music ends: after the loops, or at --to.
  Wide end = length * loops;
  if (options.toMilliseconds) end = std::min(end, time.ofMilliseconds(*options.toMilliseconds));
  const Wide longestEnd = time.from() + time.ofMilliseconds(options.longestRenderingMilliseconds);
  if (!settleEnd(end, time.from(), longestEnd, options, result)) return result;

  OutputStage stage(synthRate, options.sampleRate, sink);
  if (!stage.error().empty()) {
    result.error = stage.error();
    return result;
  }
  const std::uint64_t musicEnd = time.frame(end, options.sampleRate);
  if (options.loopTags) {
    result.loop = loopOf(time, length, options.sampleRate);
    stage.endAt(musicEnd);
  }
  if (options.fadeMilliseconds > 0) {
    const std::uint64_t fade =
        time.frame(time.from() + time.ofMilliseconds(options.fadeMilliseconds), options.sampleRate);
    stage.fadeOut(musicEnd - std::min(musicEnd, fade), musicEnd);
  }

  SynthFrames frames([&synth](float* stereo, std::size_t count) { synth.render(stereo, count); }, stage);
  for (unsigned pass = 0; pass < loops && !stage.failed(); ++pass) {
    const Wide base = length * pass;
    if (pass > 0) {
      if (base >= end) break;
      if (base >= time.from()) frames.renderTo(nearestBlock(time.frame(base, synthRate)));
      resetChannels(synth);
    }
    const Wide passEnd = base + length;
    playPass(midi, time, base, std::min(passEnd, end), !read.cut && passEnd <= end, synth, synthRate, frames);
  }
  frames.renderTo(time.frame(end, synthRate));
  endRendering(
      frames, stage, options, synthRate, [&synth] { releaseAll(synth); }, [] { return false; });
  finishRendering(stage, result);
  return result;
}

}  // namespace scorevue::play
