// Writing 16-bit WAV or FLAC through libsndfile: interleaved float frames
// in, the bytes to a SoundBytes. With libsndfile's clipping on, a float x
// becomes round(x * 32768) held to -32768..32767: full scale 1.0 is 32767,
// 1.5 is 32767, not wrapped round; a 16-bit sample s passed as s / 32768.0f
// comes out as s, bit for bit.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "audio/sound_bytes.h"

struct sf_private_tag;

namespace scorevue::audio {

class SoundFileIo;

enum class SoundFormat { Wav, Flac };

class SoundFileWriter {
 public:
  SoundFileWriter(SoundBytes& out, SoundFormat format, std::uint32_t rate, int channels = 2);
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
