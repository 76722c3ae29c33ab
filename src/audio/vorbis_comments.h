// Vorbis comments (NAME=value) put, in the order given, into a finished
// FLAC, OGG Vorbis or OGG Opus file, in place, through TagLib: libsndfile
// writes only its fixed fields, and readers of loop tags care about their
// order. Built without TagLib, no comment can be written.
#pragma once

#include <span>
#include <string>

#include "audio/sound_file.h"
#include "sound_choices/vorbis_tags.h"

namespace scorevue::audio {

struct VorbisComment {
  std::string name;  // upper case ASCII, no '='
  std::string value;
};

// Replaces the file's comments with these, in this order, keeping its
// vendor text. `fd` is the file, open for reading and writing, every byte
// of it written. Empty when done; else why not, and the file is to be dropped.
std::string writeVorbisComments(int fd, SoundFormat format, std::span<const VorbisComment> comments);

}  // namespace scorevue::audio
