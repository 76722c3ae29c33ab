// The soundtrack file: two passes of the score, the second of them the
// loop. Until the renderer writes loop tags, the file holds the two passes
// and their tails, untagged.
#include "cli/scoreplay/loop_render.h"

namespace scorevue {

PlayOutcome renderLoopingFile(const Subject& subject, const std::string& path, SoundFileType format,
                              const PlayOptions& options, const PlaySetup& setup) {
  PlayItem item;
  item.subject = subject;
  item.name = subject.name;
  item.output = path;
  item.type = format;
  PlayOptions looping = options;
  looping.render.loops = 2;
  return renderItem(item, looping, setup, nullptr);
}

}  // namespace scorevue
