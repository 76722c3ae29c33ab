// 16-bit WAV and FLAC, OGG Vorbis and OGG Opus files through libsndfile's
// virtual I/O.
#include "audio/sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <limits>

namespace scorevue::audio {
namespace {

int formatBits(SoundFormat format) {
  switch (format) {
    case SoundFormat::Wav: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SoundFormat::Flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundFormat::OggVorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundFormat::OggOpus: return SF_FORMAT_OGG | SF_FORMAT_OPUS;
  }
  return 0;
}

// libsndfile takes a quality from 0.0 to 1.0: for Vorbis, oggenc's scale
// over 10; for Opus, a bit rate from its lowest, 6000 per second, to its
// highest, 256000 a channel, in a straight line (measured with opusinfo).
constexpr double kVorbisTopQuality = 10;
constexpr double kOpusLowestRate = 6000;
constexpr double kOpusHighestChannelRate = 256000;

double libraryQuality(SoundFormat format, const SoundFileExtras& extras, int channels) {
  if (format == SoundFormat::OggVorbis) return *extras.vorbisQuality / kVorbisTopQuality;
  const double highest = kOpusHighestChannelRate * channels;
  return std::clamp((*extras.opusBitRate - kOpusLowestRate) / (highest - kOpusLowestRate), 0.0, 1.0);
}

// WAV's INFO list and its smpl chunk, set before the first frame so that
// libsndfile makes room for them in the header.
bool setWavExtras(sf_private_tag* file, const SoundFileExtras& extras) {
  const std::pair<int, const std::string*> strings[] = {{SF_STR_TITLE, &extras.title},
                                                        {SF_STR_ALBUM, &extras.album},
                                                        {SF_STR_TRACKNUMBER, &extras.trackNumber},
                                                        {SF_STR_SOFTWARE, &extras.software}};
  for (const auto& [type, text] : strings)
    if (!text->empty() && sf_set_string(file, type, text->c_str()) != 0) return false;
  if (!extras.loop) return true;
  SF_INSTRUMENT instrument{};
  instrument.gain = 1;
  instrument.basenote = 60;
  instrument.velocity_lo = 1;
  instrument.velocity_hi = 127;
  instrument.key_lo = 0;
  instrument.key_hi = 127;
  instrument.loop_count = 1;
  instrument.loops[0].mode = SF_LOOP_FORWARD;
  // libsndfile takes the end past the loop's last frame, and writes that frame.
  instrument.loops[0].start = static_cast<std::uint32_t>(extras.loop->start);
  instrument.loops[0].end = static_cast<std::uint32_t>(extras.loop->end);
  instrument.loops[0].count = 0;  // for ever
  return sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE;
}

}  // namespace

// libsndfile's virtual I/O: its place in the bytes, and the bytes.
class SoundFileIo {
 public:
  static sf_count_t length(void* user) { return static_cast<sf_count_t>(of(user).bytes_.size()); }

  static sf_count_t seek(sf_count_t offset, int whence, void* user) {
    SoundFileWriter& writer = of(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<sf_count_t>(writer.position_);
    if (whence == SEEK_END) base = static_cast<sf_count_t>(writer.bytes_.size());
    const sf_count_t to = base + offset;
    if (to < 0) return -1;
    writer.position_ = static_cast<std::uint64_t>(to);
    return to;
  }

  static sf_count_t read(void* data, sf_count_t count, void* user) {
    SoundFileWriter& writer = of(user);
    const std::size_t got = writer.bytes_.readAt(
        writer.position_, std::span(static_cast<std::uint8_t*>(data), static_cast<std::size_t>(count)));
    writer.position_ += got;
    return static_cast<sf_count_t>(got);
  }

  static sf_count_t write(const void* data, sf_count_t count, void* user) {
    SoundFileWriter& writer = of(user);
    SoundBytes& bytes = writer.bytes_;
    // A seek past the end leaves zeros between.
    static constexpr std::uint8_t kZeros[256] = {};
    while (bytes.size() < writer.position_) {
      const auto gap =
          static_cast<std::size_t>(std::min<std::uint64_t>(writer.position_ - bytes.size(), sizeof kZeros));
      if (!bytes.writeAt(bytes.size(), std::span(kZeros).first(gap))) return 0;
    }
    if (!bytes.writeAt(writer.position_,
                       std::span(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(count))))
      return 0;
    writer.position_ += static_cast<std::uint64_t>(count);
    return count;
  }

  static sf_count_t tell(void* user) { return static_cast<sf_count_t>(of(user).position_); }

  static SF_VIRTUAL_IO callbacks() { return {length, seek, read, write, tell}; }

 private:
  static SoundFileWriter& of(void* user) { return *static_cast<SoundFileWriter*>(user); }
};

SoundFileWriter::SoundFileWriter(SoundBytes& out, SoundFormat format, std::uint32_t rate, int channels,
                                 const SoundFileExtras& extras)
    : bytes_(out), channels_(channels) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(std::min<std::uint32_t>(rate, std::numeric_limits<int>::max()));
  info.channels = channels;
  info.format = formatBits(format);
  if (!sf_format_check(&info)) {
    error_ = "libsndfile cannot write this format";
    return;
  }
  static SF_VIRTUAL_IO io = SoundFileIo::callbacks();
  file_ = sf_open_virtual(&io, SFM_WRITE, &info, this);
  if (file_ == nullptr) {
    failWith(sf_strerror(nullptr));
    return;
  }
  // Beyond full scale clips instead of wrapping round.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  if ((format == SoundFormat::OggVorbis && extras.vorbisQuality) ||
      (format == SoundFormat::OggOpus && extras.opusBitRate)) {
    double quality = libraryQuality(format, extras, channels);
    if (sf_command(file_, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality) != SF_TRUE) {
      error_ = "libsndfile does not take this quality";
      return;
    }
  }
  if (format == SoundFormat::Wav && !setWavExtras(file_, extras)) error_ = "libsndfile cannot write the WAV tags";
}

SoundFileWriter::~SoundFileWriter() {
  if (file_ != nullptr) sf_close(file_);
}

void SoundFileWriter::failWith(const char* libraryWords) {
  if (!error_.empty()) return;
  // A failure of the bytes' file is told in the system's words.
  error_ = bytes_.error();
  if (error_.empty()) error_ = libraryWords != nullptr && *libraryWords != '\0' ? libraryWords : "write failed";
}

bool SoundFileWriter::write(std::span<const float> interleaved) {
  if (!ok() || file_ == nullptr) return false;
  const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels_));
  if (sf_writef_float(file_, interleaved.data(), frames) != frames) failWith(sf_strerror(file_));
  return ok();
}

bool SoundFileWriter::close() {
  if (file_ == nullptr) return ok();
  sf_private_tag* const file = file_;
  file_ = nullptr;
  const int status = sf_close(file);
  if (status != 0) failWith(sf_error_number(status));
  if (ok() && !bytes_.error().empty()) failWith(nullptr);
  return ok();
}

}  // namespace scorevue::audio
