// The OPL2/OPL3 registers a driver writes: the chip-wide ones, the operator
// and channel register bases, and which operators make up each channel.
// The second register set (OPL3 only) is the first with 0x100 added.
#pragma once

#include <array>
#include <cstdint>

namespace scorevue::opl {

// Chip-wide registers.
inline constexpr std::uint16_t kWaveformSelectRegister = 0x01;  // bit 5: waveform select enable
inline constexpr std::uint16_t kTimerControlRegister = 0x04;
inline constexpr std::uint16_t kKeyboardSplitRegister = 0x08;  // bit 6: NTS
inline constexpr std::uint16_t kRhythmRegister = 0xBD;
inline constexpr std::uint16_t kOpl3ModeRegister = 0x105;  // bit 0: OPL3 mode

inline constexpr std::uint8_t kWaveformSelectEnable = 0x20;
inline constexpr std::uint8_t kTimerMaskBoth = 0x60;
inline constexpr std::uint8_t kTimerIrqReset = 0x80;
inline constexpr std::uint8_t kKeyboardSplitOn = 0x40;
inline constexpr std::uint8_t kOpl3ModeOn = 0x01;

// Operator registers, plus the operator's offset.
inline constexpr std::uint16_t kCharacteristicBase = 0x20;  // AM, VIB, EG type, KSR, MULT
inline constexpr std::uint16_t kLevelBase = 0x40;           // KSL (bits 7-6), total level (bits 5-0)
inline constexpr std::uint16_t kAttackDecayBase = 0x60;
inline constexpr std::uint16_t kSustainReleaseBase = 0x80;
inline constexpr std::uint16_t kWaveformBase = 0xE0;

// Channel registers, plus the channel number 0-8.
inline constexpr std::uint16_t kFrequencyLowBase = 0xA0;  // F-number bits 7-0
inline constexpr std::uint16_t kKeyOnBlockBase = 0xB0;    // key on, block, F-number bits 9-8
inline constexpr std::uint16_t kFeedbackBase = 0xC0;      // output bits, feedback, connection

// The level register's fields.
inline constexpr std::uint8_t kTotalLevelMask = 0x3F;  // 0 is the loudest
inline constexpr std::uint8_t kScalingMask = 0xC0;
inline constexpr std::uint8_t kSilentLevel = 0x3F;

// The key-on register's fields.
inline constexpr std::uint8_t kKeyOnBit = 0x20;
inline constexpr int kBlockShift = 2;

// The feedback register's fields: bit 0 set is additive synthesis; bits
// 4 and 5 send the channel to output A and B on an OPL3 (a sound card
// wires A to its left side, B to its right).
inline constexpr std::uint8_t kAdditiveBit = 0x01;
inline constexpr std::uint8_t kOutputA = 0x10;
inline constexpr std::uint8_t kOutputB = 0x20;
inline constexpr std::uint8_t kOutputBoth = kOutputA | kOutputB;

// A register set has 9 channels of two operators each.
inline constexpr int kChannelsPerSet = 9;
inline constexpr std::uint16_t kSecondSet = 0x100;
inline constexpr std::array<std::uint8_t, kChannelsPerSet> kModulatorOffsets = {0x00, 0x01, 0x02, 0x08, 0x09,
                                                                                0x0A, 0x10, 0x11, 0x12};
inline constexpr std::uint8_t kCarrierDistance = 3;  // a channel's carrier is 3 operators past its modulator

// The operator registers' span: 0x40-0x55 are the level registers of the
// 22 operator slots, 0x60-0xF5 the rest of the operator and channel
// registers.
inline constexpr std::uint16_t kLastLevelRegister = 0x55;
inline constexpr std::uint16_t kLastOperatorRegister = 0xF5;

}  // namespace scorevue::opl
