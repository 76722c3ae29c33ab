// The note of a channel outside the header.
#include "cli/scoreplay_base/play_report.h"

#include "score/music_facts.h"

namespace scorevue {

// Words the note by comparing the channel with kFirstSecondaryChannel: from there up it quotes the
// header's secondary count, below it the primary count, and a count of 1 gives "1 primary channel"
// in the singular.
std::string outsideChannelNote(const play::OutsideChannel& outside) {
  const bool secondary = outside.channel >= static_cast<int>(kFirstSecondaryChannel);
  const unsigned count = secondary ? outside.secondaryChannels : outside.primaryChannels;
  return "channel " + std::to_string(outside.channel) + " is outside the header's " + std::to_string(count) +
         (secondary ? " secondary" : " primary") + (count == 1 ? " channel" : " channels") +
         " and plays as percussion, as the game played it; --all-channels plays it as written";
}

}  // namespace scorevue
