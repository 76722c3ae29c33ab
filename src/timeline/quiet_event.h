// An event of the stretch before the rendering starts, to the FM driver:
// what it sets is kept, but no note sounds or stops.
#pragma once

#include "opl/dmx_driver.h"
#include "score/event_coding.h"
#include "score/score_event.h"

namespace scorevue::play {

inline void playQuietly(opl::DmxDriver& driver, const ScoreEvent& e) {
  switch (e.type()) {
    case EventType::PlayNote:
      // No note sounds; the volume it brings is the channel's from now on.
      if (playHasVolume(e.first)) driver.noteVolume(e.channel(), e.second);
      return;
    case EventType::ReleaseNote: return;
    default: driver.event(e); return;
  }
}

}  // namespace scorevue::play
