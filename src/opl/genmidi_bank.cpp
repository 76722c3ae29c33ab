/*
 * Turns the raw bytes of an instrument bank into a GenmidiBank. The header and the length are
 * checked once, up front; after that each record is cut out as a span and passed down to readers
 * for the instrument, its voices and their operators. Those readers check no bounds themselves, so
 * they rely on that length test.
 */
#include "opl/genmidi_bank.h"

#include <algorithm>

namespace scorevue::opl {
namespace {

// A record's fields, by offset: flags, fine tune, fixed note, then the two
// voices. A voice is the modulator's six bytes, the feedback byte, the
// carrier's six, an unused byte and the signed base note offset.
constexpr std::size_t kFlagsOffset = 0;
constexpr std::size_t kFineTuneOffset = 2;
constexpr std::size_t kFixedNoteOffset = 3;
constexpr std::size_t kFirstVoiceOffset = 4;
constexpr std::size_t kModulatorOffset = 0;
constexpr std::size_t kFeedbackOffset = 6;
constexpr std::size_t kCarrierOffset = 7;
constexpr std::size_t kBaseNoteOffsetOffset = 14;

// Bytes F4 FF give 0xFFF4, which readVoice's cast to a signed 16-bit value makes -12.
std::uint16_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Filled by position: the file's byte order must match the order of OperatorData's fields.
OperatorData readOperator(std::span<const std::uint8_t> bytes) {
  return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]};
}

VoiceData readVoice(std::span<const std::uint8_t> bytes) {
  return {readOperator(bytes.subspan(kModulatorOffset, 6)), bytes[kFeedbackOffset],
          readOperator(bytes.subspan(kCarrierOffset, 6)),
          static_cast<std::int16_t>(littleEndian16(bytes, kBaseNoteOffsetOffset))};
}

Instrument readInstrument(std::span<const std::uint8_t> record) {
  Instrument instrument{};
  instrument.flags = littleEndian16(record, kFlagsOffset);
  instrument.fineTune = record[kFineTuneOffset];
  instrument.fixedNote = record[kFixedNoteOffset];
  // The voices start at bytes 4 and 20, so the second ends exactly at the record's 36.
  for (std::size_t v = 0; v < instrument.voices.size(); ++v)
    instrument.voices[v] = readVoice(record.subspan(kFirstVoiceOffset + v * kVoiceRecordSize, kVoiceRecordSize));
  return instrument;
}

}  // namespace

BankReading readGenmidiBank(std::span<const std::uint8_t> bytes) {
  // The size test comes first because std::equal reads eight bytes unconditionally.
  if (bytes.size() < kGenmidiHeader.size() ||
      !std::equal(kGenmidiHeader.begin(), kGenmidiHeader.end(), bytes.begin(),
                  [](char expected, std::uint8_t got) { return static_cast<std::uint8_t>(expected) == got; }))
    return {std::nullopt, "not a GENMIDI instrument bank (no #OPL_II# header)"};
  // 8 + 175 * 36 = 6308 bytes are needed; longer input passes.
  if (bytes.size() < kGenmidiRecordsEnd)
    return {std::nullopt, "a damaged instrument bank: " + std::to_string(bytes.size()) + " bytes, fewer than the " +
                              std::to_string(kBankInstruments) + " instrument records"};
  BankReading reading;
  reading.bank.emplace();
  for (std::size_t i = 0; i < kBankInstruments; ++i)
    reading.bank->instruments[i] =
        readInstrument(bytes.subspan(kGenmidiHeader.size() + i * kInstrumentRecordSize, kInstrumentRecordSize));
  return reading;
}

}  // namespace scorevue::opl
