// scoreplay --pack: a music pack of each archive. Every score of it is
// rendered into the pack's folder as a file that loops as the game loops
// the score (two lumps of the same bytes share one file), and
// FOLDER/ARCHIVE.cfg names each file by the SHA-1 of its lump's bytes, as
// the music-pack ports (Chocolate Doom, Crispy Doom, Woof) read it. With
// --pack-pk3, FOLDER/ARCHIVE-music.pk3 holds the same files as
// music/LUMP.EXT, for the ports that load PK3 files. The pack is planned
// whole first: where one of its outputs cannot be written, nothing is; a
// render that fails takes the files already made with it.
#pragma once

#include <string>
#include <vector>

#include "cli/common/gnu_tool.h"
#include "cli/scoreplay/play_render.h"
#include "cli/scoreplay_base/play_options.h"

namespace scorevue {

// One line of a cfg: the lump's digest, the file, and what it is the file of.
struct PackLine {
  std::string sha1;     // 40 lower-case hexadecimal digits
  std::string file;     // relative to the cfg's folder
  std::string subject;  // ARCHIVE:LUMP
};

// The text of a cfg: a comment on what made it, the column heads, a line
// for each lump, in the archive's order.
std::string packConfigText(const std::string& archive, const std::string& madeBy, const std::vector<PackLine>& lines);

// The run's exit status, as runScoreplay's.
int makeMusicPack(const PlayOptions& options, const PlaySetup& shared, ToolStreams streams);

}  // namespace scorevue
