// The sound file formats a rendering can be written in, as values (they
// are written by src/audio, where its libraries are), and which of them
// keep their tags as Vorbis comments.
#pragma once

namespace scorevue::audio {

enum class SoundFormat { Wav, Flac, OggVorbis, OggOpus };

// Whether a format's tags are Vorbis comments.
constexpr bool hasVorbisComments(SoundFormat format) { return format != SoundFormat::Wav; }

}  // namespace scorevue::audio
