// The DMX music driver of Doom 1.9 on an OPL chip: MUS events in, register
// writes out. Channels are MUS channels (15 is percussion). Nine voices on
// an OPL2, mono; eighteen on an OPL3 (the second register set), panned
// left, right or both. A note takes the voice released longest ago; when
// none is free, one sounding voice is taken (lowest priority: a second
// voice, or the highest channel, the newest of those).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "opl/genmidi_bank.h"
#include "opl/register_sink.h"
#include "opl/voice_lists.h"
#include "score/score_event.h"

namespace scorevue::opl {

enum class OplMode { Opl2, Opl3 };  // 9 voices mono / 18 voices with pan

class DmxDriver {
 public:
  // The driver keeps references to both; they must outlive it.
  DmxDriver(const GenmidiBank& bank, OplMode mode, RegisterSink& chip);

  // The chip's set-up writes, before the first event (the second set's too
  // in OPL3 mode).
  void setUpChip();
  // One MUS event: a play, release, pitch wheel, controller or system event
  // goes to the call below; others, and events cut off by the end of the
  // file, do nothing.
  void event(const ScoreEvent& e);

  // Without a volume the channel's last one (127 at first); a volume of 0
  // releases the key.
  void playNote(int channel, int key, std::optional<int> volume);
  void releaseNote(int channel, int key);
  // A play's volume kept as the channel's last, with no note played (the
  // stretch before the rendering starts).
  void noteVolume(int channel, int volume);
  void pitchWheel(int channel, int value);  // 0-255, 128 the centre
  // MUS controller numbers: 0 (instrument), 3 (volume) and 4 (pan) act;
  // values above 127 count as 127.
  void controller(int channel, int number, int value);
  void systemEvent(int channel, int number);  // only 11, all notes off, acts

  // The score starts again: every channel back to instrument 0, volume 100,
  // pan centre, no bend, and its next note without a volume at 127. The
  // voices sounding keep sounding.
  void resetChannels();
  // Every channel's notes off, the voices freed; their release tails play.
  void releaseAll();

  int voicesInUse() const { return lists_.allocated().size(); }

 private:
  struct Channel {
    int record = 0;  // the instrument, 0-127
    int volume = 0;
    int lastNoteVolume = 0;
    std::uint8_t pan = 0;  // the feedback register's output bits
    int bend = 0;
  };
  struct Voice {
    int channel = -1;  // -1: free
    int key = 0;
    int note = 0;
    int record = -1;  // the instrument and voice loaded, -1: none yet
    int recordVoice = 0;
    std::uint8_t pan = 0;
    int noteVolume = 0;
    std::uint8_t carrierLevel = 0;  // the level registers as last written
    std::uint8_t modulatorLevel = 0;
    std::uint16_t frequency = 0;  // the F-number and block as last written
  };

  void resetChannel(Channel& channel);
  void keyOn(int channel, int record, int recordVoice, int note, int key, int volume);
  void releaseAllocated(int at);
  void stealVoice();
  void allNotesOff(int channel);
  void setChannelVolume(int channel, int value);
  void setChannelPan(int channel, int value);

  void loadInstrument(int voice, int record, int recordVoice);
  void setVoiceVolume(int voice, int noteVolume);
  void updateFrequency(int voice);
  const VoiceData& loadedData(const Voice& v) const;

  void write(int voice, std::uint16_t base, std::uint8_t value);
  std::uint16_t modulator(int voice) const;
  std::uint16_t carrier(int voice) const;

  const GenmidiBank& bank_;
  OplMode mode_;
  RegisterSink& chip_;
  int voiceCount_;
  std::array<Channel, 16> channels_{};
  std::array<Voice, kMaxVoices> voices_{};
  VoiceLists lists_;
};

}  // namespace scorevue::opl
