#include "opl/dmx_driver.h"

#include <algorithm>

#include "opl/dmx_pitch.h"
#include "opl/dmx_volume.h"
#include "opl/opl_registers.h"
#include "score/music_facts.h"

namespace scorevue::opl {
namespace {

constexpr int kChannels = 16;
// The percussion channel plays a record by its key, and a record without a
// fixed note at this note.
constexpr int kPercussionNote = 60;
// Pan values at or below the first are left, at or above the second right.
constexpr int kPanLeftMost = 48;
constexpr int kPanRightLeast = 96;

int voiceCount(OplMode mode) { return mode == OplMode::Opl3 ? 2 * kChannelsPerSet : kChannelsPerSet; }

std::uint16_t setOf(int voice) { return voice >= kChannelsPerSet ? kSecondSet : 0; }

// An operator register: its base plus the operator's offset (with the set's bit).
std::uint16_t at(std::uint16_t base, std::uint16_t op) { return static_cast<std::uint16_t>(base + op); }

int clampedValue(int value) { return std::clamp(value, 0, kHighestVolume); }

}  // namespace

DmxDriver::DmxDriver(const GenmidiBank& bank, OplMode mode, RegisterSink& chip)
    : bank_(bank), mode_(mode), chip_(chip), voiceCount_(voiceCount(mode)), lists_(voiceCount_) {
  for (Channel& channel : channels_) resetChannel(channel);
}

void DmxDriver::setUpChip() {
  const auto clearSet = [this](std::uint16_t set) {
    for (int r = kLevelBase; r <= kLastLevelRegister; ++r)
      chip_.write(static_cast<std::uint16_t>(r | set), kSilentLevel);
    for (int r = kAttackDecayBase; r <= kLastOperatorRegister; ++r) chip_.write(static_cast<std::uint16_t>(r | set), 0);
    for (int r = kWaveformSelectRegister; r < kLevelBase; ++r) chip_.write(static_cast<std::uint16_t>(r | set), 0);
  };
  clearSet(0);
  chip_.write(kTimerControlRegister, kTimerMaskBoth);
  chip_.write(kTimerControlRegister, kTimerIrqReset);
  chip_.write(kWaveformSelectRegister, kWaveformSelectEnable);
  if (mode_ == OplMode::Opl3) {
    chip_.write(kOpl3ModeRegister, kOpl3ModeOn);
    clearSet(kSecondSet);
  }
  chip_.write(kKeyboardSplitRegister, kKeyboardSplitOn);
  // Clearing the second set cleared the OPL3 mode bit too.
  if (mode_ == OplMode::Opl3) chip_.write(kOpl3ModeRegister, kOpl3ModeOn);
}

void DmxDriver::event(const ScoreEvent& e) {
  if (e.dataCutOff()) return;
  const int channel = e.channel();
  switch (e.type()) {
    case EventType::ReleaseNote: releaseNote(channel, releasedNote(e.first)); break;
    case EventType::PlayNote:
      playNote(channel, playedNote(e.first), playHasVolume(e.first) ? std::optional<int>(e.second) : std::nullopt);
      break;
    case EventType::PitchWheel: pitchWheel(channel, e.first); break;
    case EventType::SystemEvent: systemEvent(channel, e.first); break;
    case EventType::Controller: controller(channel, e.first, e.second); break;
    default: break;
  }
}

void DmxDriver::playNote(int channel, int key, std::optional<int> volume) {
  channel &= kChannels - 1;
  key &= kPlayedNoteBits;
  Channel& state = channels_[static_cast<std::size_t>(channel)];
  if (volume) state.lastNoteVolume = *volume & kHighestVolume;  // seven bits
  const int noteVolume = state.lastNoteVolume;
  if (noteVolume == 0) {
    releaseNote(channel, key);
    return;
  }
  int record = state.record;
  int note = key;
  if (channel == kPercussionChannel) {
    if (!hasPercussionSound(key)) return;
    record = static_cast<int>(kMelodicInstruments) + key - kFirstPercussionNote;
    note = kPercussionNote;
  }
  if (lists_.noneFree()) stealVoice();
  keyOn(channel, record, 0, note, key, noteVolume);
  if (bank_.instruments[static_cast<std::size_t>(record)].doubleVoice())
    keyOn(channel, record, 1, note, key, noteVolume);
}

void DmxDriver::noteVolume(int channel, int volume) {
  channels_[static_cast<std::size_t>(channel & (kChannels - 1))].lastNoteVolume = volume & kHighestVolume;
}

// A release matches the low seven bits of its byte, the key a play names.
void DmxDriver::releaseNote(int channel, int key) {
  channel &= kChannels - 1;
  key &= kPlayedNoteBits;
  for (int at = 0; at < lists_.allocated().size();) {
    const Voice& v = voices_[static_cast<std::size_t>(lists_.allocated()[at])];
    if (v.channel == channel && v.key == key)
      releaseAllocated(at);
    else
      ++at;
  }
}

void DmxDriver::pitchWheel(int channel, int value) {
  channel &= kChannels - 1;
  channels_[static_cast<std::size_t>(channel)].bend = wheelBend(value & 0xFF);
  const auto onChannel = [&](int voice) { return voices_[static_cast<std::size_t>(voice)].channel == channel; };
  for (int at = 0; at < lists_.allocated().size(); ++at)
    if (onChannel(lists_.allocated()[at])) updateFrequency(lists_.allocated()[at]);
  lists_.moveToEnd(onChannel);
}

void DmxDriver::controller(int channel, int number, int value) {
  channel &= kChannels - 1;
  value = clampedValue(value);
  switch (number) {
    case kInstrumentController:
      if (channel != kPercussionChannel) channels_[static_cast<std::size_t>(channel)].record = value;
      break;
    case kVolumeController: setChannelVolume(channel, value); break;
    case kPanController: setChannelPan(channel, value); break;
    default: break;
  }
}

void DmxDriver::systemEvent(int channel, int number) {
  if (number == kAllNotesOffEvent) allNotesOff(channel & (kChannels - 1));
}

void DmxDriver::resetChannels() {
  for (Channel& channel : channels_) resetChannel(channel);
}

void DmxDriver::releaseAll() {
  for (int channel = 0; channel < kChannels; ++channel) allNotesOff(channel);
}

void DmxDriver::resetChannel(Channel& channel) {
  // The notes without a volume take the one before them in the score, so
  // from its start again as at first.
  channel = Channel{0, kStartVolume, kFirstPlayVolume, kOutputBoth, 0};
}

void DmxDriver::keyOn(int channel, int record, int recordVoice, int note, int key, int volume) {
  const std::optional<int> taken = lists_.take();
  if (!taken) return;
  const int voice = *taken;
  Voice& v = voices_[static_cast<std::size_t>(voice)];
  const Instrument& instrument = bank_.instruments[static_cast<std::size_t>(record)];
  v.channel = channel;
  v.key = key;
  v.note = instrument.fixedPitch() ? instrument.fixedNote : note;
  v.pan = channels_[static_cast<std::size_t>(channel)].pan;
  loadInstrument(voice, record, recordVoice);
  setVoiceVolume(voice, volume);
  v.frequency = 0;
  updateFrequency(voice);
}

void DmxDriver::releaseAllocated(int at) {
  const int voice = lists_.allocated()[at];
  Voice& v = voices_[static_cast<std::size_t>(voice)];
  write(voice, kKeyOnBlockBase, keyOnBlock(v.frequency, false));
  v.channel = -1;
  v.note = 0;
  lists_.releaseAt(at);
}

// Every voice is in use: the last, oldest to newest, that is a second voice
// or on a channel at least as high as the one before it.
void DmxDriver::stealVoice() {
  const VoiceList& allocated = lists_.allocated();
  int victim = 0;
  for (int at = 0; at < allocated.size(); ++at) {
    const Voice& v = voices_[static_cast<std::size_t>(allocated[at])];
    if (v.recordVoice != 0 || v.channel >= voices_[static_cast<std::size_t>(allocated[victim])].channel) victim = at;
  }
  releaseAllocated(victim);
}

void DmxDriver::allNotesOff(int channel) {
  for (int at = 0; at < lists_.allocated().size();) {
    if (voices_[static_cast<std::size_t>(lists_.allocated()[at])].channel == channel)
      releaseAllocated(at);
    else
      ++at;
  }
}

void DmxDriver::setChannelVolume(int channel, int value) {
  channels_[static_cast<std::size_t>(channel)].volume = value;  // the music volume is the highest, 127
  for (int voice = 0; voice < voiceCount_; ++voice)
    if (voices_[static_cast<std::size_t>(voice)].channel == channel)
      setVoiceVolume(voice, voices_[static_cast<std::size_t>(voice)].noteVolume);
}

// Only on an OPL3: low values to the left output, high to the right.
void DmxDriver::setChannelPan(int channel, int value) {
  if (mode_ != OplMode::Opl3) return;
  const std::uint8_t pan = value <= kPanLeftMost ? kOutputLeft : value >= kPanRightLeast ? kOutputRight : kOutputBoth;
  Channel& state = channels_[static_cast<std::size_t>(channel)];
  if (state.pan == pan) return;
  state.pan = pan;
  for (int voice = 0; voice < voiceCount_; ++voice) {
    Voice& v = voices_[static_cast<std::size_t>(voice)];
    if (v.channel != channel) continue;
    v.pan = pan;
    write(voice, kFeedbackBase, static_cast<std::uint8_t>(loadedData(v).feedback | pan));
  }
}

// Nothing is written when the voice holds this voice of this record
// already. The carrier is loaded silent, and so is an additive modulator:
// the note's volume sets them.
void DmxDriver::loadInstrument(int voice, int record, int recordVoice) {
  Voice& v = voices_[static_cast<std::size_t>(voice)];
  if (v.record == record && v.recordVoice == recordVoice) return;
  v.record = record;
  v.recordVoice = recordVoice;
  const VoiceData& data = loadedData(v);
  const auto loadOperator = [&](std::uint16_t op, const OperatorData& bytes, bool silent) {
    const auto level = static_cast<std::uint8_t>(bytes.scale | (silent ? kSilentLevel : bytes.level));
    chip_.write(at(kLevelBase, op), level);
    chip_.write(at(kCharacteristicBase, op), bytes.characteristic);
    chip_.write(at(kAttackDecayBase, op), bytes.attackDecay);
    chip_.write(at(kSustainReleaseBase, op), bytes.sustainRelease);
    chip_.write(at(kWaveformBase, op), bytes.waveform);
    return level;
  };
  v.carrierLevel = loadOperator(carrier(voice), data.carrier, true);
  v.modulatorLevel = loadOperator(modulator(voice), data.modulator, (data.feedback & kAdditiveBit) != 0);
  write(voice, kFeedbackBase, static_cast<std::uint8_t>(data.feedback | v.pan));
}

// The carrier's level, and an additive modulator's that is not silent in
// the record (no softer than the record's level), written when changed.
void DmxDriver::setVoiceVolume(int voice, int noteVolume) {
  Voice& v = voices_[static_cast<std::size_t>(voice)];
  v.noteVolume = noteVolume;
  const VoiceData& data = loadedData(v);
  const std::uint8_t level = carrierLevel(noteVolume, channels_[static_cast<std::size_t>(v.channel)].volume);
  if (level == (v.carrierLevel & kTotalLevelMask)) return;
  v.carrierLevel = static_cast<std::uint8_t>(level | (v.carrierLevel & kScalingMask));
  chip_.write(at(kLevelBase, carrier(voice)), v.carrierLevel);
  if ((data.feedback & kAdditiveBit) == 0 || data.modulator.level == kSilentLevel) return;
  const auto modulatorLevel =
      static_cast<std::uint8_t>(std::max(data.modulator.level, level) | (v.modulatorLevel & kScalingMask));
  if (modulatorLevel == v.modulatorLevel) return;
  v.modulatorLevel = modulatorLevel;
  chip_.write(at(kLevelBase, modulator(voice)),
              static_cast<std::uint8_t>(modulatorLevel | (data.modulator.scale & kScalingMask)));
}

// The note plus the record's base offset (not for a fixed note), the
// channel's bend and a second voice's detune; written when changed.
void DmxDriver::updateFrequency(int voice) {
  Voice& v = voices_[static_cast<std::size_t>(voice)];
  const Instrument& instrument = bank_.instruments[static_cast<std::size_t>(v.record)];
  const VoiceData& data = loadedData(v);
  const int note = instrument.fixedPitch() ? v.note : v.note + data.baseNoteOffset;
  const int detune = v.recordVoice != 0 ? fineTuneSteps(instrument.fineTune) : 0;
  const std::uint16_t frequency =
      frequencyValue(frequencyIndex(note, channels_[static_cast<std::size_t>(v.channel)].bend, detune));
  if (frequency == v.frequency) return;
  v.frequency = frequency;
  write(voice, kFrequencyLowBase, frequencyLow(frequency));
  write(voice, kKeyOnBlockBase, keyOnBlock(frequency, true));
}

const VoiceData& DmxDriver::loadedData(const Voice& v) const {
  return bank_.instruments[static_cast<std::size_t>(v.record)].voices[static_cast<std::size_t>(v.recordVoice)];
}

void DmxDriver::write(int voice, std::uint16_t base, std::uint8_t value) {
  chip_.write(static_cast<std::uint16_t>((base + voice % kChannelsPerSet) | setOf(voice)), value);
}

std::uint16_t DmxDriver::modulator(int voice) const {
  return static_cast<std::uint16_t>(kModulatorOffsets[static_cast<std::size_t>(voice % kChannelsPerSet)] |
                                    setOf(voice));
}

std::uint16_t DmxDriver::carrier(int voice) const {
  return static_cast<std::uint16_t>(modulator(voice) + kCarrierDistance);
}

}  // namespace scorevue::opl
