// Vorbis comments through TagLib: the Ogg formats' comment packet set as
// a whole; in FLAC, TagLib's comment block (its fields sorted by name)
// rewritten in place in the order given, the same bytes in another order.
#include "audio/vorbis_comments.h"

#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include "audio/descriptor_stream.h"

namespace scorevue::audio {
namespace {

// The packets' and blocks' own marks.
const TagLib::ByteVector kVorbisCommentHeader("\x03vorbis", 7);
const TagLib::ByteVector kOpusCommentHeader("OpusTags", 8);
const TagLib::ByteVector kFlacMagic("fLaC", 4);
constexpr unsigned kFlacCommentBlock = 4;
constexpr unsigned kFlacLastBlock = 0x80;

// The list: the vendor text, the count, each comment; lengths are 32-bit
// little-endian.
TagLib::ByteVector commentList(const TagLib::String& vendor, std::span<const VorbisComment> comments) {
  TagLib::ByteVector list;
  const TagLib::ByteVector vendorBytes = vendor.data(TagLib::String::UTF8);
  list.append(TagLib::ByteVector::fromUInt(vendorBytes.size(), false));
  list.append(vendorBytes);
  list.append(TagLib::ByteVector::fromUInt(static_cast<unsigned int>(comments.size()), false));
  for (const VorbisComment& comment : comments) {
    const std::string text = comment.name + "=" + comment.value;
    list.append(TagLib::ByteVector::fromUInt(static_cast<unsigned int>(text.size()), false));
    list.append(TagLib::ByteVector(text.data(), static_cast<unsigned int>(text.size())));
  }
  return list;
}

std::string failure(const DescriptorStream& stream, const char* otherwise) {
  const std::string error = stream.error();
  return error.empty() ? otherwise : error;
}

template <class OggFile>
std::string writeOgg(DescriptorStream& stream, const TagLib::ByteVector& header, bool framingBit,
                     std::span<const VorbisComment> comments) {
  OggFile file(&stream, false);
  if (!file.isValid() || file.tag() == nullptr) return failure(stream, "the file written cannot be read back");
  TagLib::ByteVector packet = header;
  packet.append(commentList(file.tag()->vendorID(), comments));
  if (framingBit) packet.append('\x01');
  file.setPacket(1, packet);
  // The packet as set: the format's own save would render TagLib's
  // comments over it.
  if (!file.TagLib::Ogg::File::save()) return failure(stream, "the tags could not be written");
  return stream.error();
}

// Where the comment block's list starts in a FLAC file, and its length;
// false when there is none.
bool findFlacComments(DescriptorStream& stream, long& start, unsigned& length) {
  stream.seek(0);
  if (stream.readBlock(4) != kFlacMagic) return false;
  for (long at = 4;;) {
    stream.seek(at);
    const TagLib::ByteVector head = stream.readBlock(4);
    if (head.size() != 4) return false;
    const auto type = static_cast<unsigned char>(head[0]);
    const unsigned size = head.toUInt(1, 3, true);
    if ((type & ~kFlacLastBlock) == kFlacCommentBlock) {
      start = at + 4;
      length = size;
      return true;
    }
    if ((type & kFlacLastBlock) != 0) return false;
    at += 4 + static_cast<long>(size);
  }
}

std::string writeFlac(DescriptorStream& stream, std::span<const VorbisComment> comments) {
  TagLib::String vendor;
  {
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid()) return failure(stream, "the file written cannot be read back");
    TagLib::Ogg::XiphComment* tag = file.xiphComment(true);
    tag->removeAllFields();
    for (const VorbisComment& comment : comments)
      tag->addField(TagLib::String(comment.name, TagLib::String::UTF8),
                    TagLib::String(comment.value, TagLib::String::UTF8), false);
    vendor = tag->vendorID();
    if (!file.save()) return failure(stream, "the tags could not be written");
  }
  if (!stream.error().empty()) return stream.error();
  long start = 0;
  unsigned length = 0;
  const TagLib::ByteVector list = commentList(vendor, comments);
  if (!findFlacComments(stream, start, length) || length != list.size())
    return failure(stream, "the tags written cannot be found again");
  stream.seek(start);
  stream.writeBlock(list);
  return stream.error();
}

}  // namespace

std::string writeVorbisComments(int fd, SoundFormat format, std::span<const VorbisComment> comments) {
  DescriptorStream stream(fd);
  switch (format) {
    case SoundFormat::OggVorbis:
      return writeOgg<TagLib::Ogg::Vorbis::File>(stream, kVorbisCommentHeader, true, comments);
    case SoundFormat::OggOpus: return writeOgg<TagLib::Ogg::Opus::File>(stream, kOpusCommentHeader, false, comments);
    case SoundFormat::Flac: return writeFlac(stream, comments);
    case SoundFormat::Wav: break;
  }
  return "a WAV file has no Vorbis comments";
}

}  // namespace scorevue::audio
