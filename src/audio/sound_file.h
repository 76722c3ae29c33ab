// Writing 16-bit WAV or FLAC, OGG Vorbis or OGG Opus through libsndfile:
// interleaved float frames in, the bytes to a SoundBytes; WAV's INFO list
// and its loop (a smpl chunk) with them. With libsndfile's clipping on, a float x
// becomes round(x * 32768) held to -32768..32767: full scale 1.0 is 32767,
// 1.5 is 32767, not wrapped round; a 16-bit sample s passed as s / 32768.0f
// comes out as s, bit for bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "audio/sound_bytes.h"
#include "sound_choices/sound_format.h"

struct sf_private_tag;

namespace scorevue::audio {

class SoundFileIo;

// What a file holds besides its frames, where its format has room for it.
struct SoundFileExtras {
  // OGG Vorbis's quality, 0-10 as oggenc counts it; none: libsndfile's default.
  std::optional<int> vorbisQuality;
  // OGG Opus's bit rate, 6000 to 256000 a channel; none: libsndfile's default.
  std::optional<std::uint32_t> opusBitRate;
  // WAV's INFO list: INAM, IPRD, ITRK and ISFT (empty ones are left out).
  std::string title;
  std::string album;
  std::string trackNumber;
  std::string software;
  // WAV's smpl chunk: one forward loop over frames [start, end).
  struct Loop {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
  };
  std::optional<Loop> loop;
};

class SoundFileWriter {
 public:
  SoundFileWriter(SoundBytes& out, SoundFormat format, std::uint32_t rate, int channels = 2,
                  const SoundFileExtras& extras = {});
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // Whether all went well so far; error() says what did not, in one line
  // as libsndfile or the system words it.
  bool ok() const { return error_.empty(); }
  std::string error() const { return error_; }

  // Writes whole frames (the size a multiple of the channels).
  bool write(std::span<const float> interleaved);
  // Ends the file: libsndfile writes its last bytes and the header's lengths.
  bool close();

 private:
  friend class SoundFileIo;  // libsndfile's callbacks
  void failWith(const char* libraryWords);

  SoundBytes& bytes_;
  std::uint64_t position_ = 0;  // libsndfile's place in the bytes

  sf_private_tag* file_ = nullptr;
  int channels_;
  std::string error_;
};

}  // namespace scorevue::audio
