// The channels' state as events leave it.
#include <gtest/gtest.h>

#include "channels/channel_state.h"

namespace scorevue {
namespace {

ScoreEvent event(int byte, int first, int second = 0, std::uint8_t instrument = 0) {
  ScoreEvent e;
  e.byte = byte;
  e.first = first;
  e.second = second;
  e.instrument = instrument;
  return e;
}

TEST(ChannelStates, EachEventSetsItsOwnPart) {
  ChannelStates states;
  EXPECT_EQ(states[3].playVolume, kFirstPlayVolume);
  EXPECT_EQ(states[3].volume, kUnset);
  EXPECT_EQ(states[3].pan, kUnset);
  EXPECT_EQ(states[3].pitchWheel, kPitchWheelCentre);
  const struct {
    ScoreEvent e;
    int playVolume, volume, pan, wheel;
  } steps[] = {
      {event(0x13, 0x80 | 60, 90), 90, kUnset, kUnset, kPitchWheelCentre},    // a play with a volume byte
      {event(0x13, 62), 90, kUnset, kUnset, kPitchWheelCentre},               // without one: kept
      {event(0x13, 0x80 | 60, 200), 127, kUnset, kUnset, kPitchWheelCentre},  // above 127: 127
      {event(0x23, 40), 127, kUnset, kUnset, 40},
      {event(0x43, kVolumeController, 100), 127, 100, kUnset, 40},
      {event(0x43, kPanController, 20), 127, 100, 20, 40},
      {event(0x43, 7, 99), 127, 100, 20, 40},  // another controller
      {event(0x03, 60), 127, 100, 20, 40},     // a release
      // The end of the file cut the data off: nothing taken.
      {event(0x13, 0x80 | 60, kEndOfFile), 127, 100, 20, 40},
      {event(0x43, kPanController, kEndOfFile), 127, 100, 20, 40},
      {event(0x23, kEndOfFile), 127, 100, 20, 40},
  };
  for (const auto& step : steps) {
    states.update(step.e);
    const ChannelState& s = states[3];
    EXPECT_EQ(s.playVolume, step.playVolume) << std::hex << step.e.byte << " " << step.e.first;
    EXPECT_EQ(s.volume, step.volume) << std::hex << step.e.byte << " " << step.e.first;
    EXPECT_EQ(s.pan, step.pan) << std::hex << step.e.byte << " " << step.e.first;
    EXPECT_EQ(s.pitchWheel, step.wheel) << std::hex << step.e.byte << " " << step.e.first;
  }
  // The other channels are untouched.
  for (int channel = 0; channel < 16; ++channel) {
    if (channel == 3) continue;
    EXPECT_EQ(states[channel].playVolume, kFirstPlayVolume) << channel;
    EXPECT_EQ(states[channel].volume, kUnset) << channel;
    EXPECT_EQ(states[channel].pan, kUnset) << channel;
    EXPECT_EQ(states[channel].pitchWheel, kPitchWheelCentre) << channel;
  }
}

// Controller 0 sets the instrument, as the decoder has it, even where the
// end of the file cut its value off (the value read, 0xFF, taken); the
// instrument the decoder hands along is not used, so that a stretch decoded
// on its own keeps the one it started with.
TEST(ChannelStates, InstrumentFollowsControllerZero) {
  ChannelStates states;
  states.update(event(0x45, kInstrumentController, 33, 0));
  EXPECT_EQ(states[5].instrument, 33);
  states.update(event(0x15, 60, 0, 7));  // a play: the instrument stays
  EXPECT_EQ(states[5].instrument, 33);
  states.update(event(0x45, kVolumeController, 90, 0));
  EXPECT_EQ(states[5].instrument, 33);
  states.update(event(0x45, kInstrumentController, kEndOfFile));
  EXPECT_EQ(states[5].instrument, 0xFF);
  states.update(event(0x45, kEndOfFile, kEndOfFile));  // no controller number: no change
  EXPECT_EQ(states[5].instrument, 0xFF);
  EXPECT_EQ(states[4].instrument, 0);
}

}  // namespace
}  // namespace scorevue
