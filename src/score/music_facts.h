// What the data bytes of the events mean: the note a play or a release
// names, the percussion notes and the instrument key each counts for, and
// the controllers and system events the format defines, with their words.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "score/event_coding.h"

namespace scorevue {

// A play names its note by its data byte's low seven bits (bit 7 says that
// a volume byte follows); a release names it by the whole byte.
inline constexpr int kPlayedNoteBits = 0x7F;
constexpr int playedNote(int dataByte) { return dataByte & kPlayedNoteBits; }
constexpr int releasedNote(int dataByte) { return dataByte; }

// The notes of the percussion channel that have a percussion sound.
inline constexpr int kFirstPercussionNote = 35;
inline constexpr int kLastPercussionNote = 81;
inline constexpr int kPercussionNotes = kLastPercussionNote - kFirstPercussionNote + 1;
constexpr bool hasPercussionSound(int note) { return note >= kFirstPercussionNote && note <= kLastPercussionNote; }

// A percussion note counts, as an instrument, for the key note + 100: the
// keys 0-127 are the instruments, 135-181 the percussion sounds.
inline constexpr int kPercussionKeyOffset = 100;
constexpr int percussionKey(int note) { return note + kPercussionKeyOffset; }

// The usage key of a note event: on the percussion channel the played note
// plus 100 (for a release too, its byte taken as a play's), elsewhere the
// channel's current instrument.
constexpr unsigned usageKey(int channel, int dataByte, std::uint8_t currentInstrument) {
  return channel == kPercussionChannel ? static_cast<unsigned>(percussionKey(playedNote(dataByte))) : currentInstrument;
}

// The channels a score's header names: the primary ones 0 to primary - 1 and
// the secondary ones 10 to 10 + secondary - 1. The original driver plays an
// event on any other channel but the percussion channel as percussion.
inline constexpr unsigned kFirstSecondaryChannel = 10;
constexpr bool driverPlaysAsPercussion(unsigned channel, unsigned primary, unsigned secondary) {
  return channel != kPercussionChannel && channel >= primary &&
         (channel < kFirstSecondaryChannel || channel - kFirstSecondaryChannel >= secondary);
}

// A pitch wheel's value, 0 to 255, bends by its distance from the centre,
// at most a whole tone (200 cents) either way.
inline constexpr int kPitchWheelCentre = 128;
inline constexpr int kPitchWheelRangeCents = 200;

// The controllers 0 to 9, by number; 0 sets the channel's instrument, 4 is
// the pan, whose value 64 is the centre.
inline constexpr int kInstrumentController = 0;
inline constexpr int kBankController = 1;
inline constexpr int kVolumeController = 3;
inline constexpr int kPanController = 4;
inline constexpr int kPanCentre = 64;
// A channel's volume when the score starts, before a volume controller.
inline constexpr int kStartVolume = 100;
// A play without a volume byte takes its channel's last play volume; this
// before the channel's first play with one.
inline constexpr int kFirstPlayVolume = 127;
inline constexpr std::array<std::string_view, 10> kControllerWords = {
    "instrument", "bank",         "modulation",   "volume",        "pan",
    "expression", "reverb depth", "chorus depth", "sustain pedal", "soft pedal",
};
constexpr bool isController(int number) {
  return number >= 0 && static_cast<std::size_t>(number) < kControllerWords.size();
}

// The system events 10 to 14, by number less 10.
inline constexpr int kFirstSystemEvent = 10;
inline constexpr std::array<std::string_view, 5> kSystemEventWords = {
    "all sounds off", "all notes off", "mono", "poly", "reset all controllers",
};
inline constexpr int kLastSystemEvent = kFirstSystemEvent + static_cast<int>(kSystemEventWords.size()) - 1;
inline constexpr int kAllNotesOffEvent = 11;
constexpr bool isSystemEvent(int number) { return number >= kFirstSystemEvent && number <= kLastSystemEvent; }
constexpr std::string_view systemEventWords(int number) {
  return kSystemEventWords[static_cast<std::size_t>(number - kFirstSystemEvent)];
}

}  // namespace scorevue
