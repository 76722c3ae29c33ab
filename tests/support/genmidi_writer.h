// A builder of GENMIDI instrument banks for tests: the header, 175 records
// and their names, 11908 bytes.
//
// A default record is a plain sine: FM with the modulator at level 63
// (silent enough that the carrier sounds alone), the carrier with waveform
// 0 (sine), MULT 1 and the sustaining envelope (0x21), attack 15 and decay
// 0 (full at once and held), sustain level 0 and release 15 (it stops
// within a few milliseconds of the key off), scaling and level 0 (full).
// Feedback byte 0, no flags, fine tune 128 (no detune), base note offset 0
// on both voices: so a note n sounds one octave above its MIDI pitch, at
// 880 Hz for note 69, as the driver's registers are an octave up.
//
// Any record is changed through `change`, called with the record's index
// (0-127 melodic, 128-174 the percussion keys 35-81) and its values; the
// helpers below change the common fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "opl/genmidi_bank.h"

namespace scorevue::testing {

inline opl::VoiceData defaultTestVoice() {
  const opl::OperatorData modulator{0x21, 0xF0, 0x0F, 0x00, 0x00, 0x3F};
  const opl::OperatorData carrier{0x21, 0xF0, 0x0F, 0x00, 0x00, 0x00};
  return {modulator, 0x00, carrier, 0};
}

inline opl::Instrument defaultTestInstrument() { return {0, 128, 0, {defaultTestVoice(), defaultTestVoice()}}; }

// The record plays `note` whatever key is played.
inline void makeFixed(opl::Instrument& instrument, std::uint8_t note) {
  instrument.flags |= opl::kFixedPitchFlag;
  instrument.fixedNote = note;
}
// The record sounds both voices; the second is detuned by `fineTune`.
inline void makeDouble(opl::Instrument& instrument, std::uint8_t fineTune = 128) {
  instrument.flags |= opl::kDoubleVoiceFlag;
  instrument.fineTune = fineTune;
}
inline void setBaseNoteOffset(opl::Instrument& instrument, std::int16_t offset, std::size_t voice = 0) {
  instrument.voices[voice].baseNoteOffset = offset;
}
// The carrier's release rate, 0 (never) to 15 (fastest), on both voices.
inline void setReleaseRate(opl::Instrument& instrument, std::uint8_t rate) {
  for (auto& voice : instrument.voices)
    voice.carrier.sustainRelease = static_cast<std::uint8_t>((voice.carrier.sustainRelease & 0xF0) | (rate & 0x0F));
}

namespace detail {

inline void putOperator(std::vector<std::uint8_t>& out, const opl::OperatorData& op) {
  out.insert(out.end(), {op.characteristic, op.attackDecay, op.sustainRelease, op.waveform, op.scale, op.level});
}

inline void putVoice(std::vector<std::uint8_t>& out, const opl::VoiceData& voice) {
  putOperator(out, voice.modulator);
  out.push_back(voice.feedback);
  putOperator(out, voice.carrier);
  out.push_back(0);
  const auto offset = static_cast<std::uint16_t>(voice.baseNoteOffset);
  out.insert(out.end(), {static_cast<std::uint8_t>(offset & 0xFF), static_cast<std::uint8_t>(offset >> 8)});
}

}  // namespace detail

inline std::vector<std::uint8_t> makeTestGenmidi(
    const std::function<void(std::size_t record, opl::Instrument&)>& change = {}) {
  std::vector<std::uint8_t> out(opl::kGenmidiHeader.begin(), opl::kGenmidiHeader.end());
  for (std::size_t record = 0; record < opl::kBankInstruments; ++record) {
    opl::Instrument instrument = defaultTestInstrument();
    if (change) change(record, instrument);
    out.insert(out.end(),
               {static_cast<std::uint8_t>(instrument.flags & 0xFF), static_cast<std::uint8_t>(instrument.flags >> 8),
                instrument.fineTune, instrument.fixedNote});
    for (const auto& voice : instrument.voices) detail::putVoice(out, voice);
  }
  for (std::size_t record = 0; record < opl::kBankInstruments; ++record) {
    std::string name = "Test sine " + std::to_string(record);
    name.resize(opl::kInstrumentNameSize, '\0');
    out.insert(out.end(), name.begin(), name.end());
  }
  return out;
}

}  // namespace scorevue::testing
