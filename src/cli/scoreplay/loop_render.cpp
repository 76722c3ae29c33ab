// The soundtrack file: two passes of the score, loop-tagged over the
// second, as --loop-tags renders it, at the format's own rate.
#include "cli/scoreplay/loop_render.h"

#include "cli/scoreplay_base/play_formats.h"

namespace scorevue {

PlayOutcome renderLoopingFile(const Subject& subject, const std::string& path, PlayFormat format,
                              const PlayOptions& options, const PlaySetup& setup) {
  PlayItem item;
  item.subject = subject;
  item.name = subject.name;
  item.output = path;
  item.type = format;
  PlayOptions looping = options;
  looping.render.loopTags = true;
  looping.render.loops = 1;
  looping.render.sampleRate = outputRate(format, options);
  return renderItem(item, looping, setup, nullptr);
}

}  // namespace scorevue
