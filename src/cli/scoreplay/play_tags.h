// The tags of each rendered score: its TITLE (--title, the map its lump's
// name tells, or the lump's or file's name), the LUMP it came from, its
// ALBUM (--album, or the archive's file name) and TRACKNUMBER (its place
// among the archive's scores), the ENCODER (the package, the synth, the
// driver and the bank), and the loop; as Vorbis comments in the order the
// ports' readers want them, or as WAV's INFO list and smpl chunk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audio/sound_file.h"
#include "audio/vorbis_comments.h"
#include "cli/scoreplay_base/play_options.h"
#include "cli/scoreplay_base/play_plan.h"
#include "timeline/render_score.h"

namespace scorevue {

struct ScoreTags {
  std::string title;
  std::string lump;         // empty for a file that is no archive's member
  std::string album;        // empty: none
  std::string trackNumber;  // empty: none
  std::string encoder;
};

// Each item's tags, in the plan's order; `banks` names the bank (or
// SoundFont) each was rendered with.
std::vector<ScoreTags> tagsOfItems(const std::vector<PlayItem>& items, const PlayOptions& options,
                                   const std::vector<std::string>& banks);

// The Vorbis comments of a score: the loop's last, LOOP_START, LOOPSTART,
// LOOPLENGTH and LOOP_END in that order.
std::vector<audio::VorbisComment> vorbisComments(const ScoreTags& tags, const std::optional<play::LoopFrames>& loop);

// What a file holds besides its frames: the quality, and WAV's INFO list and loop.
audio::SoundFileExtras fileExtras(const ScoreTags& tags, const std::optional<play::LoopFrames>& loop,
                                  const PlayOptions& options);

}  // namespace scorevue
