// Vorbis comments in a build without TagLib: none.
#include "audio/vorbis_comments.h"

namespace scorevue::audio {

std::string writeVorbisComments(int, SoundFormat, std::span<const VorbisComment>) {
  return "this build writes no tags into FLAC, OGG or Opus files (it was built without TagLib)";
}

}  // namespace scorevue::audio
