// The OPL driver's voices and events, read from its register writes: the
// chip's set-up, which voice a note takes and which one it steals, double
// voices, percussion, releases, instrument loads, pan, and the events that
// act or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "support/opl_recorder.h"

namespace scorevue::testing {
namespace {

using opl::OplMode;

// The set-up writes of one register set: levels silent, the rest cleared.
void appendClearedSet(std::vector<RegisterWrite>& out, std::uint16_t set) {
  for (std::uint16_t r = 0x40; r <= 0x55; ++r) out.emplace_back(static_cast<std::uint16_t>(r | set), 0x3F);
  for (std::uint16_t r = 0x60; r <= 0xF5; ++r) out.emplace_back(static_cast<std::uint16_t>(r | set), 0x00);
  for (std::uint16_t r = 0x01; r <= 0x3F; ++r) out.emplace_back(static_cast<std::uint16_t>(r | set), 0x00);
}

TEST(OplDriver, SetsUpTheChip) {
  std::vector<RegisterWrite> opl2;
  appendClearedSet(opl2, 0);
  opl2.insert(opl2.end(), {{0x04, 0x60}, {0x04, 0x80}, {0x01, 0x20}});
  std::vector<RegisterWrite> opl3 = opl2;
  opl2.emplace_back(0x08, 0x40);
  opl3.emplace_back(0x105, 0x01);
  appendClearedSet(opl3, 0x100);  // clears 0x105 too
  opl3.insert(opl3.end(), {{0x08, 0x40}, {0x105, 0x01}});
  for (const auto& [mode, expected] : {std::pair{OplMode::Opl2, opl2}, std::pair{OplMode::Opl3, opl3}}) {
    DriverRig rig(markedBank(), mode);
    rig.driver.setUpChip();
    EXPECT_EQ(rig.chip.writes, expected);
  }
}

// Plays one note on each channel given, key 60 + its place; the keys
// keyed on must be voices 0, 1, 2, ...
void fillVoices(DriverRig& rig, const std::vector<int>& channels) {
  for (std::size_t i = 0; i < channels.size(); ++i) rig.driver.playNote(channels[i], 60 + static_cast<int>(i), 127);
}

TEST(OplDriver, TheTenthNoteStealsTheNewestVoiceOfTheHighestChannel) {
  DriverRig rig(markedBank());
  fillVoices(rig, {3, 5, 1, 5, 2, 0, 4, 1, 2});
  EXPECT_EQ(keyOns(rig.chip.take()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(rig.driver.voicesInUse(), 9);
  // Voice 3 (channel 5, newer than voice 1): keyed off, then the new note
  // on it, though its channel 0 is the lowest.
  rig.driver.playNote(0, 40, 127);
  const auto writes = rig.chip.take();
  EXPECT_EQ(keyOffs(writes), std::vector<int>{3});
  EXPECT_EQ(keyOns(writes), std::vector<int>{3});
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.front(), (RegisterWrite{0xB3, 0x13}));  // key 63 (0x334 at block 4), the key bit clear
  EXPECT_EQ(rig.driver.voicesInUse(), 9);
  // The stolen key is gone: its release writes nothing.
  rig.driver.releaseNote(5, 63);
  EXPECT_EQ(rig.chip.take(), std::vector<RegisterWrite>{});
}

opl::GenmidiBank bankWithDouble(std::size_t record) {
  return markedBank([=](std::size_t r, opl::Instrument& instrument) {
    if (r == record) makeDouble(instrument);
  });
}

TEST(OplDriver, ASecondVoiceIsStolenBeforeAHigherChannel) {
  DriverRig rig(bankWithDouble(1));
  rig.driver.playNote(5, 50, 127);  // voice 0
  rig.driver.controller(4, 0, 1);
  rig.driver.playNote(4, 51, 127);  // voices 1 and 2, the second voice
  fillVoices(rig, {3, 3, 3, 3, 3, 3});
  EXPECT_EQ(keyOns(rig.chip.take()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  rig.driver.playNote(3, 70, 127);
  const auto writes = rig.chip.take();
  EXPECT_EQ(keyOffs(writes), std::vector<int>{2});
  EXPECT_EQ(keyOns(writes), std::vector<int>{2});
  // The first voice of the double note still sounds, and its release
  // frees it alone.
  rig.driver.releaseNote(4, 51);
  EXPECT_EQ(keyOffs(rig.chip.take()), std::vector<int>{1});
}

TEST(OplDriver, ASecondVoiceFindingNoFreeVoiceIsDropped) {
  DriverRig rig(bankWithDouble(1));
  fillVoices(rig, {0, 0, 0, 0, 0, 0, 0, 0});
  rig.chip.take();
  rig.driver.controller(1, 0, 1);
  rig.driver.playNote(1, 40, 127);  // its first voice takes the last free one
  auto writes = rig.chip.take();
  EXPECT_EQ(keyOns(writes), std::vector<int>{8});
  EXPECT_EQ(lastWrite(writes, 0xE0 + carrierOf(8)), 0);  // the first voice's data
  EXPECT_EQ(rig.driver.voicesInUse(), 9);
  // With none free, a double note steals one voice, for its first voice.
  rig.driver.playNote(1, 41, 127);
  writes = rig.chip.take();
  EXPECT_EQ(keyOffs(writes), std::vector<int>{8});
  EXPECT_EQ(keyOns(writes), std::vector<int>{8});
}

TEST(OplDriver, AReleaseFreesBothVoicesAtOnceToTheEndOfTheFreeList) {
  DriverRig rig(bankWithDouble(0));
  rig.driver.playNote(0, 60, 127);
  auto writes = rig.chip.take();
  EXPECT_EQ(keyOns(writes), (std::vector<int>{0, 1}));
  EXPECT_EQ(lastWrite(writes, 0xE0 + carrierOf(1)), 1);  // the second voice's data on voice 1
  EXPECT_EQ(rig.driver.voicesInUse(), 2);
  rig.driver.releaseNote(0, 60);
  const std::vector<RegisterWrite> offs = {{0xB0, 0x12}, {0xB1, 0x12}};
  EXPECT_EQ(rig.chip.take(), offs);
  EXPECT_EQ(rig.driver.voicesInUse(), 0);
  // The voices released last are taken last.
  rig.driver.playNote(0, 62, 127);
  EXPECT_EQ(keyOns(rig.chip.take()), (std::vector<int>{2, 3}));
}

TEST(OplDriver, AReplayedKeyTakesAnotherVoiceAndOneReleaseEndsBoth) {
  DriverRig rig(markedBank());
  rig.driver.playNote(2, 60, 127);
  rig.driver.playNote(2, 60, 100);
  rig.driver.playNote(3, 60, 100);  // the same key on another channel
  EXPECT_EQ(keyOns(rig.chip.take()), (std::vector<int>{0, 1, 2}));
  rig.driver.releaseNote(2, 60);
  EXPECT_EQ(keyOffs(rig.chip.take()), (std::vector<int>{0, 1}));
  EXPECT_EQ(rig.driver.voicesInUse(), 1);
  rig.driver.releaseNote(2, 60);
  rig.driver.releaseNote(3, 61);
  EXPECT_EQ(rig.chip.take(), std::vector<RegisterWrite>{});
}

TEST(OplDriver, PercussionPlaysItsKeysRecordAndNothingOutsideKeys35To81) {
  DriverRig rig(markedBank());
  for (int key : {0, 34, 82, 127}) rig.driver.playNote(15, key, 127);
  EXPECT_EQ(rig.chip.take(), std::vector<RegisterWrite>{});
  EXPECT_EQ(rig.driver.voicesInUse(), 0);
  rig.driver.controller(15, 0, 9);  // ignored on the percussion channel
  rig.driver.playNote(15, 35, 127);
  rig.driver.playNote(15, 81, 127);
  const auto writes = rig.chip.take();
  EXPECT_EQ(lastWrite(writes, 0x20 + modulatorOf(0)), 128);
  EXPECT_EQ(lastWrite(writes, 0x20 + modulatorOf(1)), 174);
}

TEST(OplDriver, EighteenVoicesOnAnOpl3) {
  DriverRig rig(markedBank(), OplMode::Opl3);
  for (int i = 0; i < 18; ++i) rig.driver.playNote(i % 15, 40 + i, 127);
  auto writes = rig.chip.take();
  std::vector<int> all(18);
  for (int i = 0; i < 18; ++i) all[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(keyOns(writes), all);
  EXPECT_EQ(lastWrite(writes, 0x1B8), 0x32);         // voice 17: key 57, 0x244 at block 4
  EXPECT_EQ(lastWrite(writes, 0x140 + 0x15), 0x06);  // its carrier (slot 0x12 + 3) on the second set
  EXPECT_EQ(rig.driver.voicesInUse(), 18);
  rig.driver.playNote(0, 30, 127);  // steals voice 14, the newest on channel 14
  writes = rig.chip.take();
  EXPECT_EQ(keyOffs(writes), std::vector<int>{14});
  EXPECT_EQ(keyOns(writes), std::vector<int>{14});
}

TEST(OplDriver, AnInstrumentIsLoadedOnlyIntoAVoiceHoldingAnother) {
  DriverRig rig(markedBank());
  rig.driver.playNote(0, 60, 127);
  rig.driver.releaseNote(0, 60);
  fillVoices(rig, {1, 1, 1, 1, 1, 1, 1, 1});  // voices 1 to 8
  rig.driver.releaseAll();
  rig.chip.take();
  // Voice 0 again, holding record 0: only the frequency is written.
  rig.driver.playNote(0, 62, 127);
  EXPECT_EQ(rig.chip.take(), (std::vector<RegisterWrite>{{0xA0, 0x06}, {0xB0, 0x33}}));
  rig.driver.releaseNote(0, 62);
  rig.chip.take();
  // Another instrument, on voice 1: every operator register, in order.
  rig.driver.controller(0, 0, 7);
  rig.driver.playNote(0, 62, 127);
  const std::vector<RegisterWrite> load = {
      {0x44, 0x3F}, {0x24, 0x21}, {0x64, 0xF0}, {0x84, 0x0F}, {0xE4, 0x00},  // carrier, silent
      {0x41, 0x3F}, {0x21, 0x07}, {0x61, 0xF0}, {0x81, 0x0F}, {0xE1, 0x00},  // modulator, its own level
      {0xC1, 0x30},                                                          // feedback | both outputs
      {0x44, 0x06}, {0xA1, 0x06}, {0xB1, 0x33}};
  EXPECT_EQ(rig.chip.take(), load);
}

// The game's driver sent a channel panned left to output B, and one panned
// right to output A: the sides a card gives swapped.
TEST(OplDriver, PanOnAnOpl3OrsTheGamesOutputBitsIntoTheRecordsFeedback) {
  struct Case {
    OplMode mode;
    int pan;
    std::uint8_t feedback;
  };
  const std::vector<Case> cases = {
      {OplMode::Opl3, 0, 0x2E},   {OplMode::Opl3, 48, 0x2E}, {OplMode::Opl3, 49, 0x3E},
      {OplMode::Opl3, 64, 0x3E},  {OplMode::Opl3, 95, 0x3E}, {OplMode::Opl3, 96, 0x1E},
      {OplMode::Opl3, 200, 0x1E}, {OplMode::Opl2, 0, 0x3E},  {OplMode::Opl2, 127, 0x3E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.mode == OplMode::Opl3 ? "OPL3 " : "OPL2 ") << c.pan);
    DriverRig rig(markedBank([](std::size_t, opl::Instrument& instrument) { instrument.voices[0].feedback = 0x0E; }),
                  c.mode);
    rig.driver.controller(0, 4, c.pan);
    rig.driver.playNote(0, 60, 127);
    EXPECT_EQ(lastWrite(rig.chip.take(), 0xC0), c.feedback);
  }
  // The bank's own output bits stay; a pan change rewrites the sounding
  // voices of the channel when its bits change.
  DriverRig rig(markedBank([](std::size_t, opl::Instrument& instrument) { instrument.voices[0].feedback = 0x21; }),
                OplMode::Opl3);
  rig.driver.playNote(0, 60, 127);
  rig.driver.playNote(1, 60, 127);
  EXPECT_EQ(lastWrite(rig.chip.take(), 0xC0), 0x31);
  rig.driver.controller(0, 4, 100);
  EXPECT_EQ(rig.chip.take(), (std::vector<RegisterWrite>{{0xC0, 0x31}}));
  rig.driver.controller(0, 4, 120);
  EXPECT_EQ(rig.chip.take(), std::vector<RegisterWrite>{});
}

TEST(OplDriver, AWheelMovesTheChannelsVoicesToTheEndOfTheAllocationList) {
  for (bool wheel : {false, true}) {
    SCOPED_TRACE(wheel ? "after a wheel" : "no wheel");
    DriverRig rig(bankWithDouble(1));
    rig.driver.controller(2, 0, 1);
    rig.driver.playNote(2, 50, 127);  // voices 0 and 1, the second voice
    fillVoices(rig, {5, 1, 1, 1, 1, 1, 1});
    if (wheel) rig.driver.pitchWheel(2, 130);
    rig.chip.take();
    // The scan meets voice 1 (a second voice) and then voice 2 (channel
    // 5) last: it steals voice 2. Once the wheel has put channel 2's
    // voices last, voice 1 comes after it and is stolen.
    rig.driver.playNote(0, 70, 127);
    const int stolen = wheel ? 1 : 2;
    EXPECT_EQ(keyOffs(rig.chip.take()), std::vector<int>{stolen});
  }
}

TEST(OplDriver, AllNotesOffResetAndReleaseAll) {
  DriverRig rig(markedBank());
  fillVoices(rig, {0, 1, 0, 2});
  rig.chip.take();
  rig.driver.systemEvent(0, 10);  // all sounds off: ignored
  rig.driver.systemEvent(0, 12);
  EXPECT_EQ(rig.chip.take(), std::vector<RegisterWrite>{});
  rig.driver.systemEvent(0, 11);
  EXPECT_EQ(keyOffs(rig.chip.take()), (std::vector<int>{0, 2}));
  EXPECT_EQ(rig.driver.voicesInUse(), 2);
  // The loop: the channels' state back to the start, the voices left on.
  rig.driver.controller(1, 0, 9);
  rig.driver.controller(1, 3, 10);
  rig.driver.pitchWheel(1, 0);
  rig.driver.playNote(1, 70, 50);
  rig.chip.take();
  rig.driver.resetChannels();
  EXPECT_EQ(rig.chip.take(), std::vector<RegisterWrite>{});
  EXPECT_EQ(rig.driver.voicesInUse(), 3);
  rig.driver.playNote(1, 60, std::nullopt);  // record 0, volume 127 at 100, no bend
  auto writes = rig.chip.take();
  ASSERT_EQ(keyOns(writes).size(), 1u);
  const int voice = keyOns(writes)[0];
  EXPECT_EQ(lastWrite(writes, 0x40 + carrierOf(voice)), 6);
  EXPECT_EQ(lastWrite(writes, voiceRegister(0xA0, voice)), 0xB1);
  rig.driver.releaseAll();
  EXPECT_EQ(keyOffs(rig.chip.take()).size(), 4u);
  EXPECT_EQ(rig.driver.voicesInUse(), 0);
}

TEST(OplDriver, EventsGoToTheirCalls) {
  const auto eventOf = [](int byte, int first, int second = 0) {
    ScoreEvent e;
    e.byte = byte;
    e.first = first;
    e.second = second;
    return e;
  };
  DriverRig rig(markedBank());
  rig.driver.event(eventOf(0x43, 3, 127));         // volume 127 on channel 3, clipped at 120
  rig.driver.event(eventOf(0x23, 255));            // wheel +63
  rig.driver.event(eventOf(0x93, 0x80 | 60, 64));  // play 60 at 64, and a delay after
  auto writes = rig.chip.take();
  EXPECT_EQ(lastWrite(writes, 0x43), 20);
  EXPECT_EQ(lastWrite(writes, 0xA0), 0x04);
  rig.driver.event(eventOf(0x13, 62));  // play 62 at the last volume
  EXPECT_EQ(lastWrite(rig.chip.take(), 0x44), 20);
  for (const ScoreEvent& ignored :
       {eventOf(0x13, kEndOfFile), eventOf(0x93, 0x80 | 64, kEndOfFile), eventOf(0x43, 3, kEndOfFile), eventOf(0x53, 1),
        eventOf(0x60, 0), eventOf(0x73, 1), eventOf(0x43, 5, 0)})
    rig.driver.event(ignored);
  EXPECT_EQ(rig.chip.take(), std::vector<RegisterWrite>{});
  rig.driver.event(eventOf(0x03, 60));
  EXPECT_EQ(keyOffs(rig.chip.take()), std::vector<int>{0});
  rig.driver.event(eventOf(0x33, 11));
  EXPECT_EQ(keyOffs(rig.chip.take()), std::vector<int>{1});
  EXPECT_EQ(rig.driver.voicesInUse(), 0);
}

}  // namespace
}  // namespace scorevue::testing
