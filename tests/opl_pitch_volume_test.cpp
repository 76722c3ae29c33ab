// The OPL driver's tables, pitch and volume: the notes' F-numbers and blocks
// and the operators' levels as the driver writes them, for the worked
// values of the original driver and its edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

#include "opl/dmx_tables.h"
#include "opl/dmx_volume.h"
#include "support/opl_recorder.h"

namespace scorevue::testing {
namespace {

std::uint32_t crc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

TEST(OplTables, MatchTheDriversTables) {
  std::vector<std::uint8_t> frequencies;
  for (std::uint16_t value : opl::kFrequencyTable) {
    frequencies.push_back(static_cast<std::uint8_t>(value & 0xFF));
    frequencies.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  EXPECT_EQ(frequencies.size(), 2u * 668u);
  EXPECT_EQ(crc32(frequencies), 0x3F1358CBu);
  const std::vector<std::uint8_t> volumes(opl::kVolumeCurve.begin(), opl::kVolumeCurve.end());
  EXPECT_EQ(crc32(volumes), 0xC5E8820Cu);
  EXPECT_EQ(std::accumulate(volumes.begin(), volumes.end(), 0), 10096);
}

struct PitchCase {
  const char* name;
  int channel;
  int key;
  int wheel;            // the channel's pitch wheel before the note
  std::int16_t offset;  // the record's base note offset, both voices
  int fixedNote;        // -1: not a fixed-pitch record
  int fineTune;         // -1: a single voice; else a double voice with this fine tune
  int voice;            // the voice whose registers are read
  std::uint8_t a0, b0;  // the F-number's low byte; key on, block, F-number's top bits
};

// Record 0 plays on channel 0; channel 15 plays key 38's record.
const std::vector<PitchCase> kPitchCases = {
    {"note 60", 0, 60, 128, 0, -1, -1, 0, 0xB1, 0x32},
    {"note 60, offset -12", 0, 60, 128, -12, -1, -1, 0, 0xB1, 0x2E},
    {"fixed note 32, the offset ignored", 15, 38, 128, -12, 32, -1, 0, 0x23, 0x2A},
    {"percussion without a fixed note plays 60", 15, 38, 128, 0, -1, -1, 0, 0xB1, 0x32},
    {"bend +63", 0, 60, 255, 0, -1, -1, 0, 0x04, 0x33},
    {"bend +63 from 254: the low bit is lost", 0, 60, 254, 0, -1, -1, 0, 0x04, 0x33},
    {"bend -64", 0, 60, 0, 0, -1, -1, 0, 0x66, 0x32},
    {"note 0", 0, 0, 128, 0, -1, -1, 0, 0x58, 0x21},
    {"note 95", 0, 95, 128, 0, -1, -1, 0, 0x8B, 0x3E},
    {"note 127 folds down to 91", 0, 127, 128, 0, -1, -1, 0, 0x04, 0x3E},
    {"note 5 - 12 folds up to 5", 0, 5, 128, -12, -1, -1, 0, 0xCC, 0x21},
    {"note 0 - 32768 folds up to 4", 0, 0, 128, -32768, -1, -1, 0, 0xB2, 0x21},
    {"first voice of a double is not detuned", 0, 60, 128, 0, -1, 130, 0, 0xB1, 0x32},
    {"second voice detuned by 130/2 - 64 = +1 step", 0, 60, 128, 0, -1, 130, 1, 0xB2, 0x32},
    {"second voice detuned by 131/2 - 64 = +1 step", 0, 60, 128, 0, -1, 131, 1, 0xB2, 0x32},
    {"second voice detuned by -64 steps", 0, 60, 128, 0, -1, 0, 1, 0x66, 0x32},
    {"index below 0 is clamped: T[0]", 0, 1, 0, 0, -1, 0, 1, 0x33, 0x21},
    {"index 32 beside it, on the first voice", 0, 1, 0, 0, -1, 0, 0, 0x45, 0x21},
    {"G with bend -5 reads T[667]", 0, 31, 118, -12, -1, -1, 0, 0x6C, 0x23},
    {"T[667] again at block 6", 0, 91, 118, 0, -1, -1, 0, 0x6C, 0x3B},
    {"one step up: block 7 starts", 0, 91, 120, 0, -1, -1, 0, 0x01, 0x3E},
    {"the top index 3230 stays in block 7", 0, 95, 255, 0, -1, 255, 1, 0x31, 0x3F},
};

TEST(OplPitch, WritesTheFrequencyOfTheNote) {
  for (const PitchCase& c : kPitchCases) {
    SCOPED_TRACE(c.name);
    const std::size_t record = c.channel == 15 ? 128 + static_cast<std::size_t>(c.key - 35) : 0;
    DriverRig rig(markedBank([&](std::size_t r, opl::Instrument& instrument) {
      if (r != record) return;
      setBaseNoteOffset(instrument, c.offset, 0);
      setBaseNoteOffset(instrument, c.offset, 1);
      if (c.fixedNote >= 0) makeFixed(instrument, static_cast<std::uint8_t>(c.fixedNote));
      if (c.fineTune >= 0) makeDouble(instrument, static_cast<std::uint8_t>(c.fineTune));
    }));
    rig.driver.pitchWheel(c.channel, c.wheel);
    rig.driver.playNote(c.channel, c.key, 127);
    const auto writes = rig.chip.take();
    EXPECT_EQ(lastWrite(writes, voiceRegister(0xA0, c.voice)), c.a0);
    EXPECT_EQ(lastWrite(writes, voiceRegister(0xB0, c.voice)), c.b0);
    // A0 comes before B0, and B0 is the voice's last write.
    ASSERT_GE(writes.size(), 2u);
    const std::size_t last = c.voice == 0 && c.fineTune >= 0 ? writes.size() / 2 : writes.size();
    EXPECT_EQ(writes[last - 2].first, voiceRegister(0xA0, c.voice));
    EXPECT_EQ(writes[last - 1].first, voiceRegister(0xB0, c.voice));
  }
}

TEST(OplPitch, AWheelRepitchesTheChannelsVoicesWhenTheirFrequencyChanges) {
  DriverRig rig(markedBank([](std::size_t r, opl::Instrument& instrument) {
    if (r == 1) makeDouble(instrument, 130);
  }));
  rig.driver.controller(1, 0, 1);
  rig.driver.playNote(1, 60, 127);  // voices 0 and 1
  rig.driver.playNote(0, 64, 127);  // voice 2
  rig.chip.take();
  rig.driver.pitchWheel(1, 129);  // still bend 0
  EXPECT_EQ(rig.chip.take(), std::vector<RegisterWrite>{});
  rig.driver.pitchWheel(1, 255);
  const std::vector<RegisterWrite> bent = {{0xA0, 0x04}, {0xB0, 0x33}, {0xA1, 0x06}, {0xB1, 0x33}};
  EXPECT_EQ(rig.chip.take(), bent);
  // A released voice is not re-pitched; a new note takes the bend.
  rig.driver.releaseNote(1, 60);
  rig.chip.take();
  rig.driver.pitchWheel(1, 128);
  EXPECT_EQ(rig.chip.take(), std::vector<RegisterWrite>{});
  rig.driver.pitchWheel(0, 0);
  rig.driver.playNote(0, 60, 127);
  const auto writes = rig.chip.take();
  EXPECT_EQ(lastWrite(writes, 0xA3), 0x66);  // voice 2 was re-pitched; the new note took voice 3
  EXPECT_EQ(lastWrite(writes, 0xB3), 0x32);
}

TEST(OplVolume, CarrierLevelFromNoteAndChannelVolume) {
  struct Case {
    int note, channel, level;
  };
  const std::vector<Case> cases = {{127, 127, 0}, {127, 100, 6}, {100, 100, 12}, {64, 100, 24},
                                   {1, 127, 63},  {0, 127, 63},  {0, 0, 63},     {127, 0, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.note << ", " << c.channel);
    EXPECT_EQ(opl::carrierLevel(c.note, c.channel), c.level);
    if (c.note == 0) continue;  // a play at volume 0 is a release
    // Through the driver: the record's carrier level is never used, its
    // scaling bits are kept; the load writes the carrier silent first. The
    // music volume at 127 leaves the channel's volume as it is.
    opl::DriverOptions options;
    options.musicVolume = 127;
    DriverRig rig(markedBank([](std::size_t, opl::Instrument& instrument) {
                    instrument.voices[0].carrier.scale = 0x80;
                    instrument.voices[0].carrier.level = 0x15;
                  }),
                  options);
    rig.driver.controller(0, 3, c.channel);
    rig.driver.playNote(0, 60, c.note);
    std::vector<std::uint8_t> carrierWrites;
    for (const auto& [reg, value] : rig.chip.take())
      if (reg == 0x43) carrierWrites.push_back(value);
    std::vector<std::uint8_t> expected = {0xBF};
    if (c.level != 63) expected.push_back(static_cast<std::uint8_t>(0x80 | c.level));
    EXPECT_EQ(carrierWrites, expected);
  }
}

TEST(OplVolume, AdditiveModulatorIsNoLouderThanTheCarrier) {
  struct Case {
    const char* name;
    std::uint8_t feedback, level;  // the record's modulator level
    int noteVolume;
    std::vector<std::uint8_t> writes;  // to the modulator's level register: the load's, then the volume's
  };
  const std::vector<Case> cases = {
      {"FM: the record's level, left alone", 0x00, 10, 64, {0x4A}},
      {"additive, its level above the carrier's", 0x01, 10, 127, {0x7F, 0x4A}},
      {"additive, the carrier's level above its own", 0x01, 10, 64, {0x7F, 0x58}},
      {"additive, silent in the record: stays silent", 0x01, 63, 127, {0x7F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRig rig(markedBank([&](std::size_t, opl::Instrument& instrument) {
      instrument.voices[0].feedback = c.feedback;
      instrument.voices[0].modulator.scale = 0x40;
      instrument.voices[0].modulator.level = c.level;
    }));
    rig.driver.controller(0, 3, 100);
    rig.driver.playNote(0, 60, c.noteVolume);
    std::vector<std::uint8_t> modulatorWrites;
    for (const auto& [reg, value] : rig.chip.take())
      if (reg == 0x40) modulatorWrites.push_back(value);
    EXPECT_EQ(modulatorWrites, c.writes);
  }
}

TEST(OplVolume, NoteVolumesAndChannelVolumeChanges) {
  DriverRig rig(markedBank());
  const auto carrierLevelOf = [&](int voice) {
    return lastWrite(rig.chip.writes, static_cast<std::uint16_t>(carrierOf(voice) + 0x40));
  };
  rig.driver.playNote(0, 60, std::nullopt);  // voice 0: 127 at first, channel volume 100
  EXPECT_EQ(carrierLevelOf(0), 6);
  rig.driver.playNote(0, 62, 0xC0);  // voice 1: masked to 64
  EXPECT_EQ(carrierLevelOf(1), 24);
  rig.driver.playNote(0, 64, std::nullopt);  // voice 2: the last volume, 64
  EXPECT_EQ(carrierLevelOf(2), 24);
  rig.driver.playNote(1, 64, 100);  // voice 3, another channel
  EXPECT_EQ(carrierLevelOf(3), 12);
  rig.chip.take();
  // Every voice of channel 0, in voice order; a level written only when it
  // changes: at 200 (as 127, clipped at the music volume, 120) voices 1
  // and 2 change, voice 0 changes too.
  rig.driver.controller(0, 3, 200);
  const std::vector<RegisterWrite> louder = {{0x43, 0x01}, {0x44, 0x14}, {0x45, 0x14}};
  EXPECT_EQ(rig.chip.take(), louder);
  rig.driver.controller(0, 3, 127);
  EXPECT_EQ(rig.chip.take(), std::vector<RegisterWrite>{});
  // A volume of 0 is a release of that key alone.
  rig.driver.playNote(0, 62, 0);
  EXPECT_EQ(keyOffs(rig.chip.take()), std::vector<int>{1});
  EXPECT_EQ(rig.driver.voicesInUse(), 3);
}

}  // namespace
}  // namespace scorevue::testing
