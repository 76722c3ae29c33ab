// The MIDI file's timeline: a first reading for its length, then each
// loop's messages at their samples, the quiet stretch before --from, the
// cut at --to, the fade, the channels reset at each loop, and the tails.
#include "play/render_midi.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/midi_numbers.h"
#include "midi/smf_reader.h"
#include "midi/tick_clock.h"
#include "text/tick_time.h"
#include "timeline/output_stage.h"
#include "timeline/render_steps.h"
#include "timeline/rendering_limits.h"
#include "timeline/synth_frames.h"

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

// The file's messages as cues, pass after pass: each at the start of the
// synthesizer's block nearest its sample, played where a pass ends as the
// file does, not where it is cut (--to, or the longest loop); before
// --from, what does not touch a note, quietly.
class MidiCues final : public MusicCues {
 public:
  MidiCues(std::span<const std::uint8_t> midi, const MidiPass& pass, const MidiTime& time, Wide end, unsigned passes,
           audio::SoundFontSynth& synth, std::uint32_t synthRate)
      : midi_(midi), pass_(pass), time_(time), end_(end), passes_(passes), synth_(synth), synthRate_(synthRate) {}

  std::optional<std::uint64_t> next() override {
    while (true) {
      if (!reader_) {
        if (started_ > 0) turning();
        if (!forever_ && started_ >= passes_) return std::nullopt;
        const Wide base = pass_.length * started_;
        if (started_ > 0) {
          if (base >= end_) return std::nullopt;
          if (!looped_) {
            loopCue_ = true;
            return base >= time_.from() ? nearestBlock(time_.frame(base, synthRate_)) : 0;
          }
        }
        reader_.emplace(midi_);
        clock_.emplace(reader_->score().division, 1);
        continue;
      }
      midi::SmfEvent e;
      if (!reader_->next(e)) {
        turning();
        closePass();
        continue;
      }
      const Wide base = pass_.length * started_;
      const Wide at = base + time_.ofExact(clock_->exact(e.tick));
      const Wide passEnd = base + pass_.length;
      const Wide stop = std::min(passEnd, end_);
      const bool stopIncluded = !pass_.cut && passEnd <= end_;
      if (at > stop || (at == stop && !stopIncluded)) {
        turning();
        closePass();
        continue;
      }
      if (e.kind == midi::SmfKind::Tempo) clock_->setTempo(e.tick, e.tempo);
      if (e.kind != midi::SmfKind::Channel) continue;
      loopCue_ = false;
      message_ = {e.status, e.first, e.second};
      if (at < time_.from()) {
        if (touchesANote(e.status)) continue;
        return 0;
      }
      return nearestBlock(time_.frame(at, synthRate_));
    }
  }

  void play() override {
    if (loopCue_) {
      turning();
      resetChannels(synth_);
      looped_ = true;
      return;
    }
    synth_.message(message_[0], message_[1], message_[2]);
  }

  std::uint64_t end() const override { return time_.frame(end_, synthRate_); }
  const std::string& error() const override { return error_; }
  void stop() override { releaseAll(synth_); }
  bool silent() const override { return false; }

  void loopForever(bool on) override {
    if (pass_.length == 0) return;  // a file of no length has nothing to repeat
    forever_ = on;
    if (on) {
      end_ = ~Wide{0};
    } else if (end_ == ~Wide{0}) {
      const std::uint64_t passes = reader_ || looped_ ? started_ + 1 : std::max<std::uint64_t>(started_, 1);
      passes_ = passes;
      end_ = pass_.length * passes;
    }
  }

 private:
  void closePass() {
    clock_.reset();
    reader_.reset();
    ++started_;
    looped_ = false;
  }

  std::span<const std::uint8_t> midi_;
  const MidiPass pass_;
  const MidiTime time_;
  Wide end_;
  std::uint64_t passes_;
  audio::SoundFontSynth& synth_;
  std::uint32_t synthRate_;
  bool forever_ = false;
  std::uint64_t started_ = 0;  // the passes ended
  bool looped_ = false;        // the channels have been reset for the pass that opens next
  std::optional<midi::SmfReader> reader_;
  std::optional<midi::TickClock> clock_;
  bool loopCue_ = false;
  std::array<std::uint8_t, 3> message_{};
  std::string error_;
};

}  // namespace

std::uint32_t midiSynthRate(std::uint32_t outputRate) {
  return std::clamp(outputRate, audio::kLowestSynthRate, audio::kHighestSynthRate);
}

std::optional<PassLength> midiPassLength(std::span<const std::uint8_t> midi, const RenderOptions& options) {
  const MidiPass pass = readPass(midi, options);
  if (!pass.error.empty()) return std::nullopt;
  // In MidiTime's units, 1000 x den a second.
  return PassLength{static_cast<std::uint64_t>(pass.length), static_cast<std::uint64_t>(pass.den)};
}

std::optional<LoopFrames> loopOfMidiRendering(std::span<const std::uint8_t> midi, const RenderOptions& options) {
  const MidiPass pass = readPass(midi, options);
  if (!pass.error.empty()) return std::nullopt;
  return loopOf(MidiTime(pass.den, 0), pass.length, options.sampleRate);
}

MidiRender::MidiRender(std::span<const std::uint8_t> midi, const RenderOptions& options, audio::SoundFontSynth& synth,
                       std::uint32_t synthRate, FrameSink& sink) {
  const MidiPass read = readPass(midi, options);
  if (!read.error.empty()) {
    result_.error = "a MIDI file that cannot be read: " + read.error;
    return;
  }
  result_.readingNotes = read.notes;
  const Wide length = read.length;  // of one loop
  if (read.cut) noteLoopCut(options, result_);

  const MidiTime time(read.den, options.fromMilliseconds);
  const unsigned loops = options.loopTags ? 2 : options.loops;
  // Where the music ends: after the loops, or at --to.
  Wide end = length * loops;
  if (options.toMilliseconds) end = std::min(end, time.ofMilliseconds(*options.toMilliseconds));
  const Wide longestEnd = time.from() + time.ofMilliseconds(options.longestRenderingMilliseconds);
  if (!settleEnd(end, time.from(), longestEnd, options, result_)) return;

  if (!openStage(synthRate, options, sink)) return;
  std::optional<LoopFrames> loop;
  if (options.loopTags) loop = loopOf(time, length, options.sampleRate);
  std::optional<std::uint64_t> fade;
  if (options.fadeMilliseconds > 0)
    fade = time.frame(time.from() + time.ofMilliseconds(options.fadeMilliseconds), options.sampleRate);
  endMusicAt(time.frame(end, options.sampleRate), loop, fade);
  start(
      std::make_unique<MidiCues>(midi, read, time, end, loops, synth, synthRate),
      [&synth](float* stereo, std::size_t count) { synth.render(stereo, count); }, options, synthRate);
}

Rendering renderMidi(std::span<const std::uint8_t> midi, const RenderOptions& options, audio::SoundFontSynth& synth,
                     std::uint32_t synthRate, FrameSink& sink) {
  MidiRender render(midi, options, synth, synthRate, sink);
  while (render.step()) {
  }
  return render.result();
}

}  // namespace scorevue::play
