// Register logs of the FM driver, written out.
#include "cli/scoreplay/play_log.h"

#include <sys/stat.h>

#include "cli/common/gnu_tool.h"
#include "cli/common/version.h"
#include "output/atomic_file.h"
#include "play/render_log.h"

namespace scorevue {
namespace {

// Renders one planned score to a register log and delivers it to a file or to standard output.
// writeLog gets the whole log in memory from play::renderLog, tagged by logTags, before it opens
// any output, so a failed rendering writes nothing. What happened goes back as a PlayOutcome whose
// lines hold the messages.
PlayOutcome failure(const std::string& name, const std::string& message) {
  PlayOutcome outcome;
  outcome.failed = true;
  addMessageLine(outcome.lines, name, "error", message);
  return outcome;
}

// Follows symbolic links, so a link to a regular file counts; a path that stat cannot reach does
// not.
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
    const std::string archive = item.name.substr(0, colon);
    // "wads/doom.wad:D_E1M1" gives the archive "wads/doom.wad" and the tag "doom.wad". Without a
    // '/', rfind returns npos and npos + 1 wraps to 0, so the whole name is kept. The file check
    // leaves the tag unset when the colon is merely part of a name.
    if (isFile(archive)) tags.game = archive.substr(archive.rfind('/') + 1);
  }
  tags.converter = "scoreplay " + std::string(kVersion);
  tags.notes = "the DMX music driver, " + std::string(opl::driverVersionName(options.driverVersion)) +
               ", music volume " + std::to_string(options.musicVolume) + ", " + std::to_string(options.ticksPerSecond) +
               " ticks a second";
  return tags;
}

PlayOutcome writeLog(const PlayItem& item, reglog::LogFormat format, const PlayOptions& options, const PlaySetup& setup,
                     const play::ScoreOpener& open, std::FILE* out) {
  const play::LogRendering log =
      play::renderLog(open, options.render, *setup.bank, format, logTags(item, options.render));
  if (!log.rendering.rendered) return failure(item.name, log.rendering.error);
  PlayOutcome outcome;
  if (log.rendering.nothing) {
    // No file, and nothing on standard output. The note is why the status
    // is not 0, so -q keeps it.
    outcome.nothing = true;
    for (const std::string& note : log.rendering.notes) addMessageLine(outcome.lines, item.name, "note", note);
    return outcome;
  }
  if (item.output == kStandardOutputName) {
    const bool written = std::fwrite(log.bytes.data(), 1, log.bytes.size(), out) == log.bytes.size();
    // The flush comes first in the test so that it runs even after a short write; an error on
    // buffered bytes may show only here.
    if (std::fflush(out) != 0 || !written) return failure(item.name, "cannot write standard output");
  } else {
    AtomicFile file(item.output, options.force ? AtomicFile::Replace::Allowed : AtomicFile::Replace::Never);
    file.write(log.bytes);
    if (!file.commit()) return failure(item.name, "cannot write " + item.output + ": " + file.error());
  }
  // Failures and empty renderings have already returned, so quiet drops only the notes of a log
  // that was written.
  if (options.quiet) return outcome;
  if (options.render.headerChannels && log.rendering.outsideChannel)
    addMessageLine(outcome.lines, item.name, "note", outsideChannelNote(*log.rendering.outsideChannel));
  for (const std::string& note : log.rendering.notes) addMessageLine(outcome.lines, item.name, "note", note);
  return outcome;
}

}  // namespace scorevue
