// The DMX music driver on an OPL chip: MUS events in, register writes
// out. Channels are MUS channels (15 is percussion). Nine voices on an
// OPL2, mono; eighteen on an OPL3 (the second register set), panned left,
// right or both; as many again on each further chip. A note takes the
// voice released longest ago; when a sounding voice must make room, the
// driver version's rules say when and which (driver_version.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "opl/dmx_volume.h"
#include "opl/driver_version.h"
#include "opl/genmidi_bank.h"
#include "opl/register_sink.h"
#include "opl/voice_lists.h"
#include "score/score_event.h"

namespace scorevue::opl {

enum class OplMode { Opl2, Opl3 };  // 9 voices mono / 18 voices with pan, a chip

struct DriverOptions {
  OplMode mode = OplMode::Opl2;
  DriverVersion version = DriverVersion::Doom19;
  // 0-127: every channel's volume is clipped at it (127 clips nothing).
  int musicVolume = kGameMusicVolume;
  // 1 to kMaxChips chips, the voices of each after those of the one before
  // (the game had one).
  int chips = 1;
};

class DmxDriver {
 public:
  // The driver keeps references to the bank and the sink; they must
  // outlive it. Out-of-range options are brought into range.
  DmxDriver(const GenmidiBank& bank, const DriverOptions& options, RegisterSink& chips);

  // Every chip's set-up writes, before the first event (the second set's
  // too in OPL3 mode).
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
  int voiceCount() const { return voiceCount_; }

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
    int priority = 0;             // higher keeps it longer, under Doom II 1.666's rules
  };

  void resetChannel(Channel& channel);
  void keyOn(int channel, int record, int recordVoice, int note, int key, int volume);
  void keyOnInstrument(int channel, int record, int note, int key, int volume);
  void makeRoom(int channel, bool twoVoices);
  void releaseAllocated(int at);
  void stealVoice(int channel);
  void allNotesOff(int channel);
  void setChannelVolume(int channel, int value);
  void setChannelPan(int channel, int value);

  void loadInstrument(int voice, int record, int recordVoice);
  void setVoiceVolume(int voice, int noteVolume);
  void updateFrequency(int voice);
  const VoiceData& loadedData(const Voice& v) const;

  void write(int voice, std::uint16_t base, std::uint8_t value);
  void writeOperator(int voice, std::uint16_t base, std::uint16_t op, std::uint8_t value);
  int chipOf(int voice) const { return voice / voicesPerChip_; }
  std::uint16_t modulator(int voice) const;
  std::uint16_t carrier(int voice) const;

  const GenmidiBank& bank_;
  OplMode mode_;
  const DriverRules& rules_;
  int musicVolume_;
  int chips_;
  RegisterSink& chip_;
  int voicesPerChip_;
  int voiceCount_;
  std::array<Channel, 16> channels_{};
  std::array<Voice, kMaxVoices> voices_{};
  VoiceLists lists_;
};

}  // namespace scorevue::opl
