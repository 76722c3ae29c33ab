// Register logs of the FM driver, written out.
#include "cli/scoreplay_base/play_log.h"

#include <sys/stat.h>

#include "chipless/render_log.h"
#include "cli/common/output_target.h"
#include "cli/common/version.h"
#include "cli/scoreplay_base/play_score.h"

namespace scorevue {
namespace {

// Makes one planned subject into a register log and reports how it went. logItem reads the score
// and wraps its bytes in an opener; writeLog renders through that opener and then writes the
// result. The output target is made only after a rendering that succeeded and holds something, so
// a failure or an empty result before that touches no output.
bool isFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

reglog::LogTags logTags(const PlayItem& item, const play::RenderOptions& options) {
  reglog::LogTags tags;
  tags.track = item.subject ? item.subject->lumpName : item.name;
  // A member's archive is the file named before its last ':'.
  if (const std::size_t colon = item.name.rfind(':'); colon != std::string::npos) {
    // /games/DOOM2.WAD:D_INTRO gives the game DOOM2.WAD. Without a slash rfind gives npos, npos +
    // 1 wraps to 0, and the whole name is kept.
    const std::string archive = item.name.substr(0, colon);
    if (isFile(archive)) tags.game = archive.substr(archive.rfind('/') + 1);
  }
  tags.converter = "scoreplay " + std::string(kVersion);
  tags.notes = "the DMX music driver, " + std::string(opl::driverVersionName(options.driverVersion)) +
               ", music volume " + std::to_string(options.musicVolume) + ", " + std::to_string(options.ticksPerSecond) +
               " ticks a second";
  return tags;
}

PlayOutcome writeLog(const PlayItem& item, reglog::LogFormat format, const PlayOptions& options,
                     const opl::GenmidiBank& bank, const reglog::LogTags& tags, const play::ScoreOpener& open,
                     const std::vector<std::string>& midiNotes, std::FILE* out) {
  const play::LogRendering log = play::renderLog(open, options.render, bank, format, tags);
  if (!log.rendering.rendered) return ItemReport::failure(item.name, log.rendering.error);
  if (log.rendering.nothing) {
    // --quiet drops only the MIDI notes here; the rendering's own are passed on regardless.
    std::vector<std::string> said = options.quiet ? std::vector<std::string>{} : midiNotes;
    said.insert(said.end(), log.rendering.notes.begin(), log.rendering.notes.end());
    return ItemReport::nothingMade(item.name, said);
  }
  OutputTarget target(item.output, options.force, out);
  target.write(log.bytes);
  // write() hands back nothing that is looked at, so commit() is where a failed output shows.
  if (!target.commit()) return ItemReport::failure(item.name, target.failure());
  std::vector<std::string> notes = midiNotes;
  if (options.render.headerChannels && log.rendering.outsideChannel)
    notes.push_back(outsideChannelNote(*log.rendering.outsideChannel));
  notes.insert(notes.end(), log.rendering.notes.begin(), log.rendering.notes.end());
  return ItemReport::made(item.name, notes, options.quiet);
}

PlayOutcome logItem(const PlayItem& item, reglog::LogFormat format, const PlayOptions& options,
                    const opl::GenmidiBank& bank, const reglog::LogTags& tags, std::FILE* out) {
  const ItemScore score = driverScore(item, keptBytes(item), options);
  if (score.failure) return *score.failure;
  // The opener refers to the local score, so it must not be kept or called after logItem returns.
  const play::ScoreOpener open = [&score] { return score.bytes->open(); };
  return writeLog(item, format, options, bank, tags, open, score.midiNotes, out);
}

}  // namespace scorevue
