// The instrument bank the OPL driver plays from, read from the bytes of a
// GENMIDI lump or an OP2 file (the same layout): the "#OPL_II#" header,
// then 175 records of 36 bytes, little-endian: 128 melodic instruments and
// the percussion keys 35-81. The names after the records are not read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace scorevue::opl {

// One operator's bytes, in the register order the driver writes them.
struct OperatorData {
  std::uint8_t characteristic;  // 0x20: AM, VIB, EG type, KSR, MULT
  std::uint8_t attackDecay;     // 0x60
  std::uint8_t sustainRelease;  // 0x80
  std::uint8_t waveform;        // 0xE0
  std::uint8_t scale;           // KSL, already in bits 7-6 of 0x40
  std::uint8_t level;           // total level, bits 5-0 of 0x40
};

// One voice: two operators, the feedback/connection byte between them (0xC0)
// and the semitones added to the note played.
struct VoiceData {
  OperatorData modulator;
  std::uint8_t feedback;
  OperatorData carrier;
  std::int16_t baseNoteOffset;
};

inline constexpr std::uint16_t kFixedPitchFlag = 0x0001;
inline constexpr std::uint16_t kDoubleVoiceFlag = 0x0004;

struct Instrument {
  std::uint16_t flags;
  std::uint8_t fineTune;   // the second voice's detune: 128 is none
  std::uint8_t fixedNote;  // the note a fixed-pitch instrument plays
  std::array<VoiceData, 2> voices;

  bool fixedPitch() const { return (flags & kFixedPitchFlag) != 0; }
  bool doubleVoice() const { return (flags & kDoubleVoiceFlag) != 0; }
};

inline constexpr std::size_t kMelodicInstruments = 128;
inline constexpr std::size_t kPercussionInstruments = 47;  // keys 35-81
inline constexpr std::size_t kBankInstruments = kMelodicInstruments + kPercussionInstruments;

struct GenmidiBank {
  std::array<Instrument, kBankInstruments> instruments;  // 128 melodic, then percussion keys 35-81
};

// The bank's layout.
inline constexpr std::array<char, 8> kGenmidiHeader = {'#', 'O', 'P', 'L', '_', 'I', 'I', '#'};
inline constexpr std::size_t kInstrumentRecordSize = 36;
inline constexpr std::size_t kVoiceRecordSize = 16;
inline constexpr std::size_t kInstrumentNameSize = 32;
inline constexpr std::size_t kGenmidiRecordsEnd = kGenmidiHeader.size() + kBankInstruments * kInstrumentRecordSize;
inline constexpr std::size_t kGenmidiSize = kGenmidiRecordsEnd + kBankInstruments * kInstrumentNameSize;

// The bank, or no bank and why not.
struct BankReading {
  std::optional<GenmidiBank> bank;
  std::string error;
};

// Needs the header and the 175 records; the names and any bytes after them
// are not read.
BankReading readGenmidiBank(std::span<const std::uint8_t> bytes);

}  // namespace scorevue::opl
