// The three driver versions' rules, each worked out by hand from the
// driver's documented behaviour and read from the register writes: which
// voice a crowded note takes and when, the order and the data of a
// double-voice instrument's two voices, and the partner freed with a
// second voice. Then the music volume's clip and several chips.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "opl/driver_version.h"
#include "support/opl_recorder.h"

namespace scorevue::testing {
namespace {

using opl::DriverVersion;
using opl::OplMode;

// Record 1 has two voices; its second voice's carrier attacks and releases
// slowly: priority (15 - 2) + (15 - 3) = 25, the others' 0. Record 2 is
// a single voice as slow.
opl::GenmidiBank versionsBank() {
  return markedBank([](std::size_t record, opl::Instrument& instrument) {
    if (record == 1) {
      makeDouble(instrument);
      instrument.voices[1].carrier.attackDecay = 0x20;
      instrument.voices[1].carrier.sustainRelease = 0x03;
    }
    if (record == 2) {
      instrument.voices[0].carrier.attackDecay = 0x20;
      instrument.voices[0].carrier.sustainRelease = 0x03;
    }
  });
}

struct Note {
  int channel;
  int record = 0;
  int key = 60;
};

// The voices' key registers, and the carrier waveform registers, which in
// the marked bank hold the number of the record's voice loaded.
std::uint16_t keyRegister(int voice) { return voiceRegister(0xB0, voice); }
std::uint16_t dataRegister(int voice) { return static_cast<std::uint16_t>(0xE0 + carrierOf(voice)); }
// Key 60 is F-number 0x2B1 at block 4, key 62 0x306.
RegisterWrite on(int voice, int key = 60) { return {keyRegister(voice), key == 62 ? 0x33 : 0x32}; }
RegisterWrite off(int voice, int key = 60) { return {keyRegister(voice), key == 62 ? 0x13 : 0x12}; }
RegisterWrite loads(int voice, int recordVoice) {
  return {dataRegister(voice), static_cast<std::uint8_t>(recordVoice)};
}

std::vector<RegisterWrite> keysAndLoads(const std::vector<RegisterWrite>& writes, int voices) {
  std::vector<RegisterWrite> kept;
  for (const RegisterWrite& w : writes)
    for (int v = 0; v < voices; ++v)
      if (w.first == keyRegister(v) || w.first == dataRegister(v)) kept.push_back(w);
  return kept;
}

void play(DriverRig& rig, const Note& note) {
  rig.driver.controller(note.channel, 0, note.record);
  rig.driver.playNote(note.channel, note.key, 127);
}

std::vector<Note> onChannels(const std::vector<int>& channels) {
  std::vector<Note> notes;
  for (const int c : channels) notes.push_back({c});
  return notes;
}

std::vector<Note> repeated(int count, Note note) { return std::vector<Note>(static_cast<std::size_t>(count), note); }

struct VersionCase {
  const char* rule;
  DriverVersion version;
  OplMode mode;
  std::vector<Note> before;           // played first, each taking the next free voice
  Note note;                          // then this one
  std::vector<RegisterWrite> writes;  // its key and load writes
  int inUse;                          // and the voices sounding after it
};

std::vector<Note> with(std::vector<Note> notes, std::size_t at, Note note) {
  notes[at] = note;
  return notes;
}

TEST(DriverVersions, EachVersionsStealingAndDoubleVoices) {
  const DriverVersion v19 = DriverVersion::Doom19, d1 = DriverVersion::Doom1v1666, d2 = DriverVersion::Doom2v1666;
  const std::vector<Note> mixed = onChannels({3, 5, 1, 5, 2, 0, 4, 1, 2});
  const std::vector<Note> lowThenHigh = onChannels({0, 0, 0, 0, 0, 0, 7, 7, 7});
  // Seventeen of eighteen voices, on channel 0 but voice 2's on channel 2.
  const std::vector<Note> seventeen = with(repeated(17, {0}), 2, {2});
  const std::vector<VersionCase> cases = {
      // Which voice: the nine in use, a tenth note.
      {"the last second voice or channel at least as high", v19, OplMode::Opl2, mixed, {0}, {off(3), on(3)}, 9},
      {"the oldest on the highest channel", d1, OplMode::Opl2, mixed, {0}, {off(1), on(1)}, 9},
      {"the lowest priority, ties to the oldest", d2, OplMode::Opl2, mixed, {0}, {off(0), on(0)}, 9},
      {"the newest of the highest channels", v19, OplMode::Opl2, lowThenHigh, {7}, {off(8), on(8)}, 9},
      {"the first of the highest channel", d1, OplMode::Opl2, lowThenHigh, {7}, {off(6), on(6)}, 9},
      {"none at the new channel or above but the three newest: the oldest",
       d2,
       OplMode::Opl2,
       lowThenHigh,
       {7},
       {off(0), on(0)},
       9},
      {"a higher priority is kept", d2, OplMode::Opl2, with(mixed, 0, {3, 2}), {2}, {off(1), on(1)}, 9},
      // When: one voice free on an OPL3, a double note.
      {"no steal while one is free; the second voice dropped",
       v19,
       OplMode::Opl3,
       seventeen,
       {3, 1},
       {loads(17, 0), on(17)},
       18},
      {"two must be free on an OPL3: one stolen; second voice first",
       d1,
       OplMode::Opl3,
       seventeen,
       {3, 1},
       {off(2), loads(17, 1), on(17), loads(2, 0), on(2)},
       18},
      {"all but one in use and a double: one stolen",
       d2,
       OplMode::Opl3,
       seventeen,
       {3, 1},
       {off(0), loads(17, 1), on(17), loads(0, 0), on(0)},
       18},
      // When, on an OPL2: one voice free, a double note.
      {"no steal: the first voice on the last free one",
       v19,
       OplMode::Opl2,
       repeated(8, {0}),
       {1, 1},
       {loads(8, 0), on(8)},
       9},
      {"one needed on an OPL2: no steal; the first voice's data, the other dropped",
       d1,
       OplMode::Opl2,
       repeated(8, {0}),
       {1, 1},
       {loads(8, 0), on(8)},
       9},
      {"all but one in use and a double: one stolen, second voice first",
       d2,
       OplMode::Opl2,
       repeated(8, {0}),
       {1, 1},
       {off(0), loads(8, 1), on(8), loads(0, 0), on(0)},
       9},
      // The order and the data of a double note's voices, nothing in use.
      {"first voice, then second", v19, OplMode::Opl2, {}, {0, 1}, {loads(0, 0), on(0), loads(1, 1), on(1)}, 2},
      {"second first; on an OPL2 the first voice's data on both",
       d1,
       OplMode::Opl2,
       {},
       {0, 1},
       {loads(0, 0), on(0), loads(1, 0), on(1)},
       2},
      {"second first, each its own data on an OPL3",
       d1,
       OplMode::Opl3,
       {},
       {0, 1},
       {loads(0, 1), on(0), loads(1, 0), on(1)},
       2},
      {"second first, each its own data", d2, OplMode::Opl2, {}, {0, 1}, {loads(0, 1), on(0), loads(1, 0), on(1)}, 2},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << opl::driverVersionName(c.version) << ": " << c.rule);
    opl::DriverOptions options;
    options.mode = c.mode;
    options.version = c.version;
    DriverRig rig(versionsBank(), options);
    for (const Note& note : c.before) play(rig, note);
    ASSERT_EQ(rig.driver.voicesInUse(), static_cast<int>(c.before.size()));
    rig.chip.take();
    play(rig, c.note);
    EXPECT_EQ(keysAndLoads(rig.chip.take(), rig.driver.voiceCount()), c.writes);
    EXPECT_EQ(rig.driver.voicesInUse(), c.inUse);
  }
}

// A double note (key 60) on nine voices, then a note (key 62, as the rest)
// that steals one of its voices or another, so that in the 1.666 versions
// other notes follow its second voice in the allocation list; then the
// double note's release. Those versions free the voice after a second
// voice too.
TEST(DriverVersions, ASecondVoiceFreesTheVoiceAfterItUnderThe1666Versions) {
  struct Case {
    DriverVersion version;
    std::vector<RegisterWrite> steal;    // the eighth note's key writes
    std::vector<RegisterWrite> release;  // the double note's release
    int inUse;
  };
  const std::vector<Case> cases = {
      // Voice 0 the first voice, 1 the second; the newest voice is stolen;
      // the release ends the double note's two voices.
      {DriverVersion::Doom19, {off(8, 62), on(8, 62)}, {off(0), off(1)}, 7},
      // Both voices play the first voice's data, so neither is a second
      // voice; the oldest is stolen, the release ends the other.
      {DriverVersion::Doom1v1666, {off(0), on(0, 62)}, {off(1)}, 8},
      // Voice 0 the second voice (priority 25), 1 the first (0): the first
      // is stolen; the release frees voice 0 and voice 2 after it.
      {DriverVersion::Doom2v1666, {off(1), on(1, 62)}, {off(0), off(2, 62)}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(opl::driverVersionName(c.version));
    opl::DriverOptions options;
    options.version = c.version;
    DriverRig rig(versionsBank(), options);
    play(rig, {0, 1, 60});
    for (int i = 0; i < 7; ++i) play(rig, {0, 0, 62});
    rig.chip.take();
    play(rig, {0, 0, 62});
    std::vector<RegisterWrite> keys;
    for (const RegisterWrite& w : rig.chip.take())
      if ((w.first & 0xF0) == 0xB0) keys.push_back(w);
    EXPECT_EQ(keys, c.steal);
    rig.driver.releaseNote(0, 60);
    EXPECT_EQ(rig.chip.take(), c.release);
    EXPECT_EQ(rig.driver.voicesInUse(), c.inUse);
  }
}

TEST(DriverVersions, NamesAndAliases) {
  struct Case {
    const char* name;
    std::optional<DriverVersion> version;
  };
  const Case cases[] = {
      {"doom-1.9", DriverVersion::Doom19},
      {"doom1-1.666", DriverVersion::Doom1v1666},
      {"doom2-1.666", DriverVersion::Doom2v1666},
      {"heretic", DriverVersion::Doom2v1666},
      {"hexen", DriverVersion::Doom2v1666},
      {"strife", DriverVersion::Doom19},
      {"Doom-1.9", std::nullopt},
      {"doom", std::nullopt},
      {"", std::nullopt},
      {"doom-1.9 ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(opl::parseDriverVersion(c.name), c.version) << c.name;
  EXPECT_EQ(opl::driverVersionName(DriverVersion::Doom19), "doom-1.9");
  EXPECT_EQ(opl::driverVersionName(DriverVersion::Doom1v1666), "doom1-1.666");
  EXPECT_EQ(opl::driverVersionName(DriverVersion::Doom2v1666), "doom2-1.666");
  EXPECT_EQ(opl::driverVersionGames(DriverVersion::Doom2v1666), "Doom II 1.666, Heretic, Hexen");
}

// Carrier level = 63 - V[note] * 2 (V[channel] + 1) / 512, the channel's
// volume clipped at the music volume: V[127] = 127, V[120] = 124,
// V[110] = 119, V[100] = 114, V[64] = 89, V[0] = 0.
TEST(MusicVolume, ClipsEveryChannelsVolume) {
  struct Case {
    int musicVolume;
    std::optional<int> channelVolume;  // none: the start's 100
    int noteVolume;
    std::uint8_t level;
  };
  const Case cases[] = {
      {127, 127, 127, 0},           // nothing clipped
      {120, 127, 127, 1},           // 127 * 250 / 512 = 62
      {120, 127, 64, 20},           // 89 * 250 / 512 = 43
      {120, 110, 127, 4},           // below the clip: 127 * 240 / 512 = 59
      {120, std::nullopt, 127, 6},  // the start's 100: 127 * 230 / 512 = 57
      {64, std::nullopt, 127, 19},  // the game's default: the start clipped to 64, 127 * 180 / 512 = 44
      {64, 100, 127, 19},           //
      {0, 100, 127, 63},            // 127 * 2 / 512 = 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.musicVolume << " " << c.channelVolume.value_or(-1) << " " << c.noteVolume);
    opl::DriverOptions options;
    options.musicVolume = c.musicVolume;
    DriverRig rig(markedBank(), options);
    if (c.channelVolume) rig.driver.controller(0, 3, *c.channelVolume);
    rig.driver.playNote(0, 60, c.noteVolume);
    EXPECT_EQ(lastWrite(rig.chip.take(), 0x43), c.level);
  }
  // After a loop the channels start at 100 clipped again.
  opl::DriverOptions options;
  options.musicVolume = 64;
  DriverRig rig(markedBank(), options);
  rig.driver.controller(0, 3, 127);
  rig.driver.resetChannels();
  rig.driver.playNote(0, 60, 127);
  EXPECT_EQ(lastWrite(rig.chip.take(), 0x43), 19);
}

// Each chip's voices after the one before's: voice 9 is the second chip's
// channel 0.
TEST(Chips, TwoChipsSoundTenNotesWhereOneStealsAVoice) {
  for (const int chips : {1, 2}) {
    SCOPED_TRACE(chips);
    opl::DriverOptions options;
    options.chips = chips;
    DriverRig rig(markedBank(), options);
    rig.driver.setUpChip();
    // The set-up goes to every chip alike.
    const std::size_t perChip = rig.chip.writes.size() / static_cast<std::size_t>(chips);
    for (int chip = 0; chip < chips; ++chip)
      for (std::size_t i = 0; i < perChip; ++i) {
        const std::size_t at = static_cast<std::size_t>(chip) * perChip + i;
        ASSERT_EQ(rig.chip.chips[at], chip);
        ASSERT_EQ(rig.chip.writes[at], rig.chip.writes[i]);
      }
    rig.chip.take();
    for (int n = 0; n < 9; ++n) rig.driver.playNote(n, 60, 127);
    rig.chip.take();
    rig.driver.playNote(0, 60, 127);
    const std::vector<int> written = rig.chip.chips;
    const std::vector<RegisterWrite> writes = rig.chip.take();
    if (chips == 1) {
      // The newest voice of the highest channel, 8, is stolen.
      EXPECT_EQ(keyOffs(writes), std::vector<int>{8});
      EXPECT_EQ(keyOns(writes), std::vector<int>{8});
      EXPECT_EQ(rig.driver.voicesInUse(), 9);
    } else {
      EXPECT_EQ(keyOffs(writes), std::vector<int>{});
      EXPECT_EQ(keyOns(writes), std::vector<int>{0});  // channel 0, of the second chip
      EXPECT_EQ(written, std::vector<int>(writes.size(), 1));
      EXPECT_EQ(writes.back(), (RegisterWrite{0xB0, 0x32}));
      EXPECT_EQ(rig.driver.voicesInUse(), 10);
    }
  }
  // Six OPL3 chips: 108 voices, the last the sixth chip's second set's channel 8.
  opl::DriverOptions options;
  options.mode = OplMode::Opl3;
  options.chips = 6;
  DriverRig rig(markedBank(), options);
  for (int n = 0; n < 108; ++n) rig.driver.playNote(n % 15, 40 + n % 50, 127);
  EXPECT_EQ(rig.driver.voicesInUse(), 108);
  EXPECT_EQ(rig.chip.chips.back(), 5);
  EXPECT_EQ(rig.chip.writes.back().first, 0x1B8);
}

}  // namespace
}  // namespace scorevue::testing
