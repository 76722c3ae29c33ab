// The MIDI numbers a MUS score's events become: the channel of each MUS
// channel, the control change of each MUS controller and system event, and
// the bytes of a Standard MIDI File.
#pragma once

#include <array>
#include <cstdint>

#include "score/music_facts.h"

namespace scorevue::midi {

// MUS channels 0-8 keep their numbers, 9-14 move up one past MIDI's
// percussion channel 9, which MUS channel 15 takes.
inline constexpr std::array<std::uint8_t, 16> kChannelOf = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 9};

// The control change of each MUS controller 1-9 (controller 0, the
// instrument, is a program change); index 0 is unused.
inline constexpr std::array<std::uint8_t, 10> kControlOfController = {0, 0, 1, 7, 10, 11, 91, 93, 64, 67};
static_assert(kControlOfController.size() == kControllerWords.size());

// The control change of each system event 10-14, by number less 10, sent
// with the value 0.
inline constexpr std::array<std::uint8_t, 5> kControlOfSystemEvent = {120, 123, 126, 127, 121};
static_assert(kControlOfSystemEvent.size() == kSystemEventWords.size());

// Status bytes, less the channel.
inline constexpr std::uint8_t kNoteOff = 0x80;
inline constexpr std::uint8_t kNoteOn = 0x90;
inline constexpr std::uint8_t kKeyPressure = 0xA0;
inline constexpr std::uint8_t kControlChange = 0xB0;
inline constexpr std::uint8_t kProgramChange = 0xC0;
inline constexpr std::uint8_t kChannelPressure = 0xD0;
inline constexpr std::uint8_t kPitchBend = 0xE0;
inline constexpr std::uint8_t kMeta = 0xFF;

// Meta event types.
inline constexpr std::uint8_t kTrackName = 0x03;
inline constexpr std::uint8_t kMarker = 0x06;
inline constexpr std::uint8_t kEndOfTrack = 0x2F;
inline constexpr std::uint8_t kSetTempo = 0x51;

// The control changes that set a registered parameter: which one (its high
// and low numbers), then its value (high and low); a non-registered one
// chosen instead leaves the registered ones alone. Registered parameter 0
// 0 is the pitch-bend range, in semitones and cents.
inline constexpr std::uint8_t kDataEntry = 6;
inline constexpr std::uint8_t kDataEntryLow = 38;
inline constexpr std::uint8_t kNonRegisteredLow = 98;
inline constexpr std::uint8_t kNonRegisteredHigh = 99;
inline constexpr std::uint8_t kRegisteredLow = 100;
inline constexpr std::uint8_t kRegisteredHigh = 101;
inline constexpr int kCentsPerSemitone = 100;

// A 14-bit pitch bend's centre.
inline constexpr int kBendCentre = 8192;

// A release's note-off velocity, and the largest data byte.
inline constexpr std::uint8_t kReleaseVelocity = 64;
inline constexpr int kLargestDataByte = 127;

// A pitch wheel of 0-255 is a 14-bit bend of 64 times as much, sent as its
// low seven bits, then its high seven.
inline constexpr int kWheelScale = 64;

// A delta time is at most four bytes of seven bits.
inline constexpr std::uint64_t kLargestDelta = 0x0FFFFFFF;

// The header chunk: "MThd", its length 6, format 0, one track; the
// division follows. Then the track chunk, "MTrk" and its length.
inline constexpr std::array<std::uint8_t, 12> kHeaderStart = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
inline constexpr std::array<std::uint8_t, 4> kTrackMagic = {'M', 'T', 'r', 'k'};
inline constexpr std::uint64_t kTrackLengthOffset = kHeaderStart.size() + 2 + kTrackMagic.size();
inline constexpr std::uint64_t kLargestTrack = 0xFFFFFFFF;

// The division is at most 15 bits (bit 15 would make it SMPTE time), the
// tempo, in microseconds a quarter note, 24 bits.
inline constexpr std::uint32_t kLargestDivision = 32767;
inline constexpr std::uint32_t kLargestTempo = 0xFFFFFF;
inline constexpr std::uint32_t kPreferredTempo = 500000;
inline constexpr double kMicrosecondsPerSecond = 1e6;

}  // namespace scorevue::midi
