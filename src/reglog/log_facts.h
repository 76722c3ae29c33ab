// The byte-level facts of the two register-log formats: VGM 1.51 (the
// header's fields, the chips' clocks, the commands, the GD3 tag) and
// DOSBox Raw OPL 2.0 (the header, the codemap, the delay codes). Every
// integer in both is little-endian.
#pragma once

#include <array>
#include <cstdint>

namespace scorevue::reglog::vgm {

// A VGM file counts time in samples of 1/44100 s, whatever it is played at.
inline constexpr std::uint32_t kSampleRate = 44100;

inline constexpr std::array<std::uint8_t, 4> kMagic = {'V', 'g', 'm', ' '};
inline constexpr std::uint32_t kVersion = 0x00000151;  // BCD: 1.51
inline constexpr std::uint32_t kHeaderSize = 0x80;     // the data start right after it

// The header's fields: where each lies. The offsets in the first four
// count from the field's own place.
inline constexpr std::uint32_t kEndOffsetField = 0x04;  // the file's length - 4
inline constexpr std::uint32_t kVersionField = 0x08;
inline constexpr std::uint32_t kTagOffsetField = 0x14;
inline constexpr std::uint32_t kTotalSamplesField = 0x18;
inline constexpr std::uint32_t kLoopOffsetField = 0x1C;
inline constexpr std::uint32_t kLoopSamplesField = 0x20;
inline constexpr std::uint32_t kDataOffsetField = 0x34;
inline constexpr std::uint32_t kYm3812ClockField = 0x50;
inline constexpr std::uint32_t kYmf262ClockField = 0x5C;

inline constexpr std::uint32_t kYm3812Clock = 3579545;     // one OPL2
inline constexpr std::uint32_t kYmf262Clock = 14318180;    // one OPL3
inline constexpr std::uint32_t kDualChipBit = 0x40000000;  // in a clock field: two chips of that kind

// Commands.
inline constexpr std::uint8_t kYm3812Write = 0x5A;        // aa dd
inline constexpr std::uint8_t kYmf262Port0Write = 0x5E;   // aa dd: registers 0x000-0x0FF
inline constexpr std::uint8_t kYmf262Port1Write = 0x5F;   // aa dd: registers 0x100-0x1FF
inline constexpr std::uint8_t kSecondYm3812Write = 0xAA;  // aa dd
inline constexpr std::uint8_t kWait = 0x61;               // nn nn: 1-65535 samples
inline constexpr std::uint8_t kWait60th = 0x62;           // 735 samples
inline constexpr std::uint8_t kWait50th = 0x63;           // 882 samples
inline constexpr std::uint8_t kShortWait = 0x70;          // 0x7n: n + 1 samples
inline constexpr std::uint8_t kEndOfData = 0x66;

inline constexpr std::uint32_t kLongestWait = 0xFFFF;
inline constexpr std::uint32_t kLongestShortWait = 16;
inline constexpr std::uint32_t kSixtiethWait = 735;
inline constexpr std::uint32_t kFiftiethWait = 882;

// The GD3 tag: its magic, version and string length, then eleven strings
// of UTF-16LE characters, each ending with a 0 character.
inline constexpr std::array<std::uint8_t, 4> kTagMagic = {'G', 'd', '3', ' '};
inline constexpr std::uint32_t kTagVersion = 0x00000100;
inline constexpr std::uint32_t kTagHeaderSize = 12;
enum class TagString {
  TrackName,
  TrackNameJapanese,
  GameName,
  GameNameJapanese,
  SystemName,
  SystemNameJapanese,
  Author,
  AuthorJapanese,
  ReleaseDate,
  Converter,
  Notes,
};
inline constexpr std::size_t kTagStrings = 11;

}  // namespace scorevue::reglog::vgm

namespace scorevue::reglog::dro {

// A DRO file counts time in milliseconds.
inline constexpr std::uint32_t kTicksPerSecond = 1000;

inline constexpr std::array<std::uint8_t, 8> kMagic = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L'};
inline constexpr std::uint16_t kVersionMajor = 2;
inline constexpr std::uint16_t kVersionMinor = 0;

// The header: magic (8), version major and minor (2 + 2), the data's
// length in pairs (4), the song's in milliseconds (4), then a byte each.
inline constexpr std::uint32_t kPairCountField = 12;
inline constexpr std::uint32_t kMillisecondsField = 16;
inline constexpr std::uint32_t kHardwareField = 20;
inline constexpr std::uint32_t kDataFormatField = 21;   // 0: pairs interleaved
inline constexpr std::uint32_t kCompressionField = 22;  // 0: none
inline constexpr std::uint32_t kShortDelayField = 23;
inline constexpr std::uint32_t kLongDelayField = 24;
inline constexpr std::uint32_t kCodemapLengthField = 25;
inline constexpr std::uint32_t kCodemapStart = 26;

enum class Hardware : std::uint8_t { Opl2 = 0, DualOpl2 = 1, Opl3 = 2 };

// A pair is a code and a value. A code below the codemap's length writes
// the value to the register codemap[code]; with bit 7 set, on the second
// chip (an OPL3's registers 0x100-0x1FF). The two delay codes wait
// value + 1 milliseconds, and (value + 1) x 256.
inline constexpr std::uint8_t kSecondChipBit = 0x80;
inline constexpr std::size_t kLongestCodemap = 128;
// The delay codes written: the last two codes below bit 7, so that the
// codemap can hold every register code under them.
inline constexpr std::uint8_t kShortDelayCode = 0x7E;
inline constexpr std::uint8_t kLongDelayCode = 0x7F;
inline constexpr std::size_t kRegisterCodes = kShortDelayCode;
inline constexpr std::uint32_t kShortDelayUnit = 1;
inline constexpr std::uint32_t kLongDelayUnit = 256;
inline constexpr std::uint32_t kLongestDelayCount = 256;  // value 255 + 1

}  // namespace scorevue::reglog::dro

namespace scorevue::reglog::records {

// The library's own log: each write as a record of 8 bytes, at the chip's
// own sample rate (its 14.31818 MHz clock / 288).
inline constexpr std::uint32_t kSampleRate = 49716;
inline constexpr std::size_t kRecordSize = 8;
// A record: the sample (uint32), the register (uint16: the second set in
// bit 8, the chip's number in bits 9-11), the value, a byte of 0.
inline constexpr std::uint16_t kChipShift = 9;
inline constexpr int kMostChips = 8;

}  // namespace scorevue::reglog::records
