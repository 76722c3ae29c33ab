// The state of each of a score's 16 channels as its events leave it: the
// instrument, the volume a play without a volume byte takes, the volume and
// pan controllers, and the pitch wheel.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "score/event_coding.h"
#include "score/music_facts.h"
#include "score/score_event.h"

namespace scorevue {

// A controller value no event has set yet.
inline constexpr int kUnset = -1;

struct ChannelState {
  std::uint8_t instrument = 0;        // as the decoder follows it
  int playVolume = kFirstPlayVolume;  // 0 to 127
  int volume = kUnset;                // the controller's value, 0 to 255
  int pan = kUnset;
  int pitchWheel = kPitchWheelCentre;  // 0 to 255
};

class ChannelStates {
 public:
  const ChannelState& operator[](int channel) const { return states_[static_cast<std::size_t>(channel & 0x0F)]; }

  // Takes the event into its channel's state; an event whose data the end of
  // the file cut off changes nothing but the instrument, which follows the
  // decoder's rule (so that a stretch of the score decoded on its own, from
  // a known state, has the same).
  void update(const ScoreEvent& e) {
    ChannelState& s = states_[static_cast<std::size_t>(e.channel())];
    if (e.type() == EventType::Controller && e.first == kInstrumentController)
      s.instrument = static_cast<std::uint8_t>(static_cast<unsigned>(e.second) & 0xFFu);
    if (e.dataCutOff()) return;
    switch (e.type()) {
      case EventType::PlayNote:
        if (playHasVolume(e.first)) s.playVolume = std::min(e.second, 127);
        break;
      case EventType::PitchWheel: s.pitchWheel = e.first; break;
      case EventType::Controller:
        if (e.first == kVolumeController) s.volume = e.second;
        if (e.first == kPanController) s.pan = e.second;
        break;
      default: break;
    }
  }

 private:
  std::array<ChannelState, 16> states_{};
};

}  // namespace scorevue
