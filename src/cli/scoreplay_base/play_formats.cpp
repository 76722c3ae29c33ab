// The rate and the option rules of each format.
#include "cli/scoreplay_base/play_formats.h"

#include "sound_choices/sound_format.h"
#include "sound_choices/vorbis_tags.h"

namespace scorevue {

// Settles the output's sample rate and refuses options that clash with the format or the number of
// scores. The checks run in a fixed order and the first to fail gives the message. An empty string
// means that none failed.
std::uint32_t outputRate(PlayFormat type, const PlayOptions& options) {
  if (type == PlayFormat::Opus) return kOpusRate;
  return options.sampleRate.value_or(kDefaultRate);
}

std::string formatUsageError(PlayFormat type, const PlayOptions& options, std::size_t scores) {
  if (type == PlayFormat::Opus && options.sampleRate && *options.sampleRate != kOpusRate)
    return "opus is written at 48000 samples per second, not " + std::to_string(*options.sampleRate);
  // quality is tested for being given, not for its value, so --quality=6 with a WAV is refused
  // too.
  if (options.quality && !isLossy(type)) return "--quality is for ogg and opus";
  const std::optional<audio::SoundFormat> sound = soundFormatOf(type);
  if (options.render.loopTags && sound && audio::hasVorbisComments(*sound) && !audio::writesVorbisComments())
    return "--loop-tags needs tags in this format, and this build writes none (it was built without TagLib)";
  if (options.title && scores > 1) return "--title names one score, not " + std::to_string(scores);
  return {};
}

}  // namespace scorevue
