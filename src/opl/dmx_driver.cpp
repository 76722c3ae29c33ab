#include "opl/dmx_driver.h"

#include <algorithm>
#include <limits>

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

int voicesPerChip(OplMode mode) { return mode == OplMode::Opl3 ? 2 * kChannelsPerSet : kChannelsPerSet; }

// A voice's channel on its chip: 0-8 the first set, 9-17 the second.
std::uint16_t setOf(int channel) { return channel >= kChannelsPerSet ? kSecondSet : 0; }

int clampedValue(int value) { return std::clamp(value, 0, kHighestVolume); }

// Doom II 1.666 keeps a voice longer the slower its carrier attacks and
// releases: (15 - attack rate) + (15 - release rate).
int priorityOf(const VoiceData& data) {
  constexpr int kFastestRate = 15;
  return (kFastestRate - (data.carrier.attackDecay >> 4)) + (kFastestRate - (data.carrier.sustainRelease & 0x0F));
}

// Doom II 1.666 does not look at the newest voices when it steals one.
constexpr int kNewestVoicesKept = 3;

}  // namespace

DmxDriver::DmxDriver(const GenmidiBank& bank, const DriverOptions& options, RegisterSink& chips)
    : bank_(bank),
      mode_(options.mode),
      rules_(rulesOf(options.version)),
      musicVolume_(clampedValue(options.musicVolume)),
      chips_(std::clamp(options.chips, 1, kMaxChips)),
      chip_(chips),
      voicesPerChip_(voicesPerChip(options.mode)),
      voiceCount_(voicesPerChip_ * chips_),
      lists_(voiceCount_) {
  for (Channel& channel : channels_) resetChannel(channel);
}

void DmxDriver::setUpChip() {
  for (int chip = 0; chip < chips_; ++chip) {
    const auto put = [&](int reg, std::uint8_t value) { chip_.write(chip, static_cast<std::uint16_t>(reg), value); };
    const auto clearSet = [&](std::uint16_t set) {
      for (int r = kLevelBase; r <= kLastLevelRegister; ++r) put(r | set, kSilentLevel);
      for (int r = kAttackDecayBase; r <= kLastOperatorRegister; ++r) put(r | set, 0);
      for (int r = kWaveformSelectRegister; r < kLevelBase; ++r) put(r | set, 0);
    };
    clearSet(0);
    put(kTimerControlRegister, kTimerMaskBoth);
    put(kTimerControlRegister, kTimerIrqReset);
    put(kWaveformSelectRegister, kWaveformSelectEnable);
    if (mode_ == OplMode::Opl3) {
      put(kOpl3ModeRegister, kOpl3ModeOn);
      clearSet(kSecondSet);
    }
    put(kKeyboardSplitRegister, kKeyboardSplitOn);
    // Clearing the second set cleared the OPL3 mode bit too.
    if (mode_ == OplMode::Opl3) put(kOpl3ModeRegister, kOpl3ModeOn);
  }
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
  keyOnInstrument(channel, record, note, key, noteVolume);
}

// Room made, then the instrument's voice, or both of a double instrument
// in the version's order.
void DmxDriver::keyOnInstrument(int channel, int record, int note, int key, int volume) {
  const bool twoVoices = bank_.instruments[static_cast<std::size_t>(record)].doubleVoice();
  makeRoom(channel, twoVoices);
  if (!twoVoices) {
    keyOn(channel, record, 0, note, key, volume);
    return;
  }
  const int second = rules_.opl2DoublePlaysFirstVoiceTwice && mode_ == OplMode::Opl2 ? 0 : 1;
  if (rules_.secondVoiceFirst) {
    keyOn(channel, record, second, note, key, volume);
    keyOn(channel, record, 0, note, key, volume);
  } else {
    keyOn(channel, record, 0, note, key, volume);
    keyOn(channel, record, second, note, key, volume);
  }
}

// Sounding voices freed for a new note, as the version frees them.
void DmxDriver::makeRoom(int channel, bool twoVoices) {
  const auto inUse = [this] { return lists_.allocated().size(); };
  switch (rules_.stealWhen) {
    case StealWhen::NoneFree:
      if (lists_.noneFree()) stealVoice(channel);
      break;
    case StealWhen::UntilEnoughFree: {
      const int needed = twoVoices && mode_ == OplMode::Opl3 ? 2 : 1;
      while (inUse() > voiceCount_ - needed) stealVoice(channel);
      break;
    }
    case StealWhen::AllInUseOrOneForADouble:
      if (inUse() == voiceCount_) stealVoice(channel);
      if (twoVoices && inUse() == voiceCount_ - 1) stealVoice(channel);
      break;
  }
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
  channel = Channel{0, std::min(kStartVolume, musicVolume_), kFirstPlayVolume, kOutputBoth, 0};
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

// The voice keyed off and freed; under the versions that free a second
// voice's partner with it, the voice now at its place too, and so on while
// the freed one was a second voice.
void DmxDriver::releaseAllocated(int at) {
  for (;;) {
    const int voice = lists_.allocated()[at];
    Voice& v = voices_[static_cast<std::size_t>(voice)];
    write(voice, kKeyOnBlockBase, keyOnBlock(v.frequency, false));
    v.channel = -1;
    v.note = 0;
    lists_.releaseAt(at);
    if (!rules_.secondVoiceFreesPartner || v.recordVoice == 0 || at >= lists_.allocated().size()) return;
  }
}

// One sounding voice freed, chosen by the version's rule; `channel` is the
// new note's.
void DmxDriver::stealVoice(int channel) {
  const VoiceList& allocated = lists_.allocated();
  const auto voiceAt = [&](int at) -> const Voice& { return voices_[static_cast<std::size_t>(allocated[at])]; };
  int victim = 0;
  switch (rules_.stealWhich) {
    case StealWhich::SecondVoiceOrHighestChannel:
      for (int at = 0; at < allocated.size(); ++at)
        if (voiceAt(at).recordVoice != 0 || voiceAt(at).channel >= voiceAt(victim).channel) victim = at;
      break;
    case StealWhich::OldestOnTheHighestChannel:
      for (int at = 0; at < allocated.size(); ++at)
        if (voiceAt(at).channel > voiceAt(victim).channel) victim = at;
      break;
    case StealWhich::LowestPriority: {
      int lowest = std::numeric_limits<int>::max();
      for (int at = 0; at < allocated.size() - kNewestVoicesKept; ++at)
        if (voiceAt(at).priority < lowest && voiceAt(at).channel >= channel) {
          lowest = voiceAt(at).priority;
          victim = at;
        }
      break;
    }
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
  channels_[static_cast<std::size_t>(channel)].volume = std::min(value, musicVolume_);
  for (int voice = 0; voice < voiceCount_; ++voice)
    if (voices_[static_cast<std::size_t>(voice)].channel == channel)
      setVoiceVolume(voice, voices_[static_cast<std::size_t>(voice)].noteVolume);
}

// Only on an OPL3, and as the game's driver did it: high values (right) to
// output A, which a card sends to the left, low values (left) to output B,
// the right. The sides are put right, where wanted, after the chip.
void DmxDriver::setChannelPan(int channel, int value) {
  if (mode_ != OplMode::Opl3) return;
  const std::uint8_t pan = value >= kPanRightLeast ? kOutputA : value <= kPanLeftMost ? kOutputB : kOutputBoth;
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
  v.priority = priorityOf(data);
  const auto loadOperator = [&](std::uint16_t op, const OperatorData& bytes, bool silent) {
    const auto level = static_cast<std::uint8_t>(bytes.scale | (silent ? kSilentLevel : bytes.level));
    writeOperator(voice, kLevelBase, op, level);
    writeOperator(voice, kCharacteristicBase, op, bytes.characteristic);
    writeOperator(voice, kAttackDecayBase, op, bytes.attackDecay);
    writeOperator(voice, kSustainReleaseBase, op, bytes.sustainRelease);
    writeOperator(voice, kWaveformBase, op, bytes.waveform);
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
  writeOperator(voice, kLevelBase, carrier(voice), v.carrierLevel);
  if ((data.feedback & kAdditiveBit) == 0 || data.modulator.level == kSilentLevel) return;
  const auto modulatorLevel =
      static_cast<std::uint8_t>(std::max(data.modulator.level, level) | (v.modulatorLevel & kScalingMask));
  if (modulatorLevel == v.modulatorLevel) return;
  v.modulatorLevel = modulatorLevel;
  writeOperator(voice, kLevelBase, modulator(voice),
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

// A channel register of the voice's channel, on its chip.
void DmxDriver::write(int voice, std::uint16_t base, std::uint8_t value) {
  const int channel = voice % voicesPerChip_;
  chip_.write(chipOf(voice), static_cast<std::uint16_t>((base + channel % kChannelsPerSet) | setOf(channel)), value);
}

// An operator register: its base plus the operator's offset (with the set's
// bit), on the voice's chip.
void DmxDriver::writeOperator(int voice, std::uint16_t base, std::uint16_t op, std::uint8_t value) {
  chip_.write(chipOf(voice), static_cast<std::uint16_t>(base + op), value);
}

std::uint16_t DmxDriver::modulator(int voice) const {
  const int channel = voice % voicesPerChip_;
  return static_cast<std::uint16_t>(kModulatorOffsets[static_cast<std::size_t>(channel % kChannelsPerSet)] |
                                    setOf(channel));
}

std::uint16_t DmxDriver::carrier(int voice) const {
  return static_cast<std::uint16_t>(modulator(voice) + kCarrierDistance);
}

}  // namespace scorevue::opl
