// The score's events as MIDI messages, by the conversion's rules, into a
// track writer or anything else that takes timed channel messages (a
// synthesizer); what is dropped or changed on the way is counted.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "midi/midi_numbers.h"
#include "midi/track_writer.h"
#include "score/event_consumer.h"
#include "score/music_facts.h"

namespace scorevue::midi {

// What the conversion counted, for its notes.
struct ConversionCounts {
  std::uint64_t volumesClamped = 0;
  std::uint64_t valuesClamped = 0;
  std::uint64_t unknownControllers = 0;
  std::bitset<256> unknownControllerNumbers;
  std::uint64_t unknownSystemEvents = 0;
  std::bitset<256> unknownSystemNumbers;
  std::uint64_t type5 = 0;
  std::uint64_t type7 = 0;
  std::uint64_t highReleases = 0;
  bool cutEvent = false;  // the last event was cut off and dropped
  bool cutDelay = false;  // the last event's delay was cut off and left out
  bool endOfScore = false;
  std::uint64_t endOffset = 0;  // of the end of score
  std::uint64_t afterEnd = 0;   // events after the end of score
  // The notes sounding at the end, by MUS channel x 128 + note.
  std::bitset<16 * 128> sounding;
};

// What the messages go to: time passing, and channel messages of one or
// two data bytes.
template <class Out>
concept MessageOut = requires(Out& out, std::uint64_t ticks, std::uint8_t byte) {
  out.wait(ticks);
  out.message(byte, byte);
  out.message(byte, byte, byte);
};

template <MessageOut Out = TrackWriter>
class EventConverter : public EventConsumer {
 public:
  explicit EventConverter(Out& out) : out_(out) { volumes_.fill(kFirstPlayVolume); }

  void event(const ScoreEvent& e) {
    if (counts_.endOfScore) {
      ++counts_.afterEnd;
      return;
    }
    if (e.dataCutOff()) {
      counts_.cutEvent = true;
      return;
    }
    convert(e);
    if (counts_.endOfScore) return;  // the track ends at the end of score, before its delay
    if (e.delay.cutOff)
      counts_.cutDelay = true;
    else
      out_.wait(static_cast<std::uint32_t>(e.delay.value));
  }

  const ConversionCounts& counts() const { return counts_; }

 private:
  void convert(const ScoreEvent& e) {
    const int channel = e.channel();
    const std::uint8_t to = kChannelOf[static_cast<std::size_t>(channel)];
    switch (e.type()) {
      case EventType::ReleaseNote: {
        const int note = releasedNote(e.first);
        if (note > kLargestDataByte) {
          ++counts_.highReleases;
          return;
        }
        counts_.sounding.reset(slot(channel, note));
        out_.message(kNoteOff | to, static_cast<std::uint8_t>(note), kReleaseVelocity);
        return;
      }
      case EventType::PlayNote: {
        const int note = playedNote(e.first);
        int& volume = volumes_[static_cast<std::size_t>(channel)];
        if (playHasVolume(e.first)) volume = clamped(e.second, counts_.volumesClamped);
        counts_.sounding.set(slot(channel, note), volume != 0);
        out_.message(kNoteOn | to, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(volume));
        return;
      }
      case EventType::PitchWheel: {
        const int bend = e.first * kWheelScale;
        out_.message(kPitchBend | to, static_cast<std::uint8_t>(bend & 0x7F), static_cast<std::uint8_t>(bend >> 7));
        return;
      }
      case EventType::SystemEvent:
        if (!isSystemEvent(e.first)) {
          ++counts_.unknownSystemEvents;
          counts_.unknownSystemNumbers.set(static_cast<std::size_t>(e.first));
          return;
        }
        out_.message(kControlChange | to, kControlOfSystemEvent[static_cast<std::size_t>(e.first - kFirstSystemEvent)],
                     0);
        return;
      case EventType::Controller: {
        if (!isController(e.first)) {
          ++counts_.unknownControllers;
          counts_.unknownControllerNumbers.set(static_cast<std::size_t>(e.first));
          return;
        }
        const auto value = static_cast<std::uint8_t>(clamped(e.second, counts_.valuesClamped));
        if (e.first == kInstrumentController)
          out_.message(kProgramChange | to, value);
        else
          out_.message(kControlChange | to, kControlOfController[static_cast<std::size_t>(e.first)], value);
        return;
      }
      case EventType::Unassigned5: ++counts_.type5; return;
      case EventType::EndOfScore:
        counts_.endOfScore = true;
        counts_.endOffset = e.offset;
        return;
      case EventType::Unassigned7: ++counts_.type7; return;
    }
  }

  static std::size_t slot(int channel, int note) { return static_cast<std::size_t>(channel * 128 + note); }
  static int clamped(int value, std::uint64_t& count) {
    if (value <= kLargestDataByte) return value;
    ++count;
    return kLargestDataByte;
  }

  Out& out_;
  ConversionCounts counts_;
  std::array<int, 16> volumes_;
};

}  // namespace scorevue::midi
