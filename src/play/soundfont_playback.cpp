// Feeding the SoundFont synthesizer, and the loop's and the end's messages.
#include "play/soundfont_playback.h"

#include <algorithm>

#include "midi/midi_numbers.h"
#include "score/music_facts.h"

namespace scorevue::play {
namespace {

bool isNote(std::uint8_t status) {
  const auto kind = static_cast<std::uint8_t>(status & 0xF0);
  return kind == midi::kNoteOn || kind == midi::kNoteOff;
}

constexpr std::uint8_t kMidiChannels = 16;
// The controls of MUS's volume and pan, and of its all-notes-off event.
constexpr std::uint8_t kVolume = midi::kControlOfController[kVolumeController];
constexpr std::uint8_t kPan = midi::kControlOfController[kPanController];
constexpr std::uint8_t kAllNotesOff = midi::kControlOfSystemEvent[kAllNotesOffEvent - kFirstSystemEvent];
// The wheel's centre as MIDI's 14-bit bend, in its two bytes.
constexpr int kBendCentre = kPitchWheelCentre * midi::kWheelScale;

// A status byte: the message's kind on the channel.
std::uint8_t on(std::uint8_t kind, std::uint8_t channel) { return static_cast<std::uint8_t>(kind | channel); }

}  // namespace

std::uint32_t soundfontRate(std::uint32_t ticksPerSecond, std::uint32_t outputRate) {
  const std::uint64_t tick = std::uint64_t{ticksPerSecond} * audio::kSynthBlockFrames;
  if (tick > audio::kHighestSynthRate) return std::clamp(outputRate, audio::kLowestSynthRate, audio::kHighestSynthRate);
  std::uint64_t blocks = std::max<std::uint64_t>(1, (outputRate + tick / 2) / tick);
  blocks = std::min(blocks, audio::kHighestSynthRate / tick);
  while (blocks * tick < audio::kLowestSynthRate) ++blocks;
  return static_cast<std::uint32_t>(blocks * tick);
}

void SynthMessages::message(std::uint8_t status, std::uint8_t first, std::uint8_t second) {
  if (muted_ && isNote(status)) return;
  synth_.message(status, first, second);
}

SoundFontPlayback::SoundFontPlayback(std::unique_ptr<audio::SoundFontSynth> synth, std::uint32_t rate)
    : synth_(std::move(synth)),
      rate_(rate),
      messages_(*synth_),
      converter_(std::make_unique<midi::EventConverter<SynthMessages>>(messages_)) {}

void SoundFontPlayback::quietEvent(const ScoreEvent& e) {
  messages_.mute(true);
  converter_->event(e);
  messages_.mute(false);
}

void SoundFontPlayback::loop() {
  // Every channel as at the start: the first instrument, volume 100, pan
  // centre, the wheel centred; the notes that sound go on.
  for (std::uint8_t channel = 0; channel < kMidiChannels; ++channel) {
    synth_->message(on(midi::kProgramChange, channel), 0, 0);
    synth_->message(on(midi::kControlChange, channel), kVolume, static_cast<std::uint8_t>(kStartVolume));
    synth_->message(on(midi::kControlChange, channel), kPan, static_cast<std::uint8_t>(kPanCentre));
    synth_->message(on(midi::kPitchBend, channel), static_cast<std::uint8_t>(kBendCentre & 0x7F),
                    static_cast<std::uint8_t>(kBendCentre >> 7));
  }
  converter_ = std::make_unique<midi::EventConverter<SynthMessages>>(messages_);
}

void SoundFontPlayback::stop() {
  for (std::uint8_t channel = 0; channel < kMidiChannels; ++channel)
    synth_->message(on(midi::kControlChange, channel), kAllNotesOff, 0);
}

}  // namespace scorevue::play
