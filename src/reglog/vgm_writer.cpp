// VGM commands, header and GD3 tag.
#include "reglog/vgm_writer.h"

#include <algorithm>
#include <array>
#include <limits>

#include "reglog/little_endian.h"
#include "reglog/log_facts.h"
#include "text/json_text.h"

namespace scorevue::reglog {
namespace {

// The characters of UTF-8 text as UTF-16LE, with the terminator; a byte
// that is not part of well-formed UTF-8 is U+FFFD.
void appendUtf16(std::vector<std::uint8_t>& out, std::string_view text) {
  constexpr std::uint32_t kReplacement = 0xFFFD;
  for (std::size_t at = 0; at < text.size();) {
    // A length of 0 matches neither branch below, so the code stays U+FFFD; the advance of at
    // least one byte further down keeps the loop moving past it.
    const std::size_t length = utf8SequenceLength(text, at);
    std::uint32_t code = kReplacement;
    if (length == 1) {
      code = static_cast<std::uint8_t>(text[at]);
    } else if (length > 1) {
      // The mask strips the length bits from the lead byte: 0x1F for two bytes, 0x0F for three,
      // 0x07 for four. E2 80 94 gives 2, then 0x80, then 0x2014.
      code = static_cast<std::uint8_t>(text[at]) & (0x7Fu >> length);
      for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3Fu);
    }
    at += std::max<std::size_t>(length, 1);
    if (code >= 0x10000) {
      // Beyond 16 bits a character takes a surrogate pair: U+1F600 leaves 0xF600, whose upper ten
      // bits make 0xD83D and lower ten 0xDE00.
      code -= 0x10000;
      append16(out, 0xD800 | (code >> 10));
      append16(out, 0xDC00 | (code & 0x3FF));
    } else {
      append16(out, code);
    }
  }
  append16(out, 0);
}

}  // namespace

VgmWriter::VgmWriter(const LogChips& chips, LogTags tags) : chips_(chips), tags_(std::move(tags)) {
  error_ = unfitChips(LogFormat::Vgm, chips);
}

void VgmWriter::waitUntil(std::uint64_t sample) {
  // The log's clock only moves forward: a sample at or before now_ adds no wait, and its write
  // lands at the present time.
  if (sample <= now_) return;
  std::uint64_t left = sample - now_;
  now_ = sample;
  while (left > 0) {
    const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, vgm::kLongestWait));
    left -= step;
    if (step <= vgm::kLongestShortWait) {
      data_.push_back(static_cast<std::uint8_t>(vgm::kShortWait + step - 1));
    } else if (step == vgm::kSixtiethWait) {
      data_.push_back(vgm::kWait60th);
    } else if (step == vgm::kFiftiethWait) {
      data_.push_back(vgm::kWait50th);
    } else {
      data_.push_back(vgm::kWait);
      append16(data_, step);
    }
  }
}

void VgmWriter::write(std::uint64_t sample, int chip, std::uint16_t reg, std::uint8_t value) {
  if (!error_.empty()) return;
  std::uint8_t command = 0;
  if (chips_.opl3) {
    // Refused before waitUntil(), so the clock stays put and the next accepted write covers the
    // whole gap.
    if (chip != 0 || reg > 0x1FF) return;  // no such chip or register in the log
    command = reg >= 0x100 ? vgm::kYmf262Port1Write : vgm::kYmf262Port0Write;
  } else {
    if (chip < 0 || chip >= chips_.count || reg > 0xFF) return;
    command = chip == 0 ? vgm::kYm3812Write : vgm::kSecondYm3812Write;
  }
  waitUntil(sample);
  data_.push_back(command);
  // The port is already in the command, so the low byte is enough: register 0x105 becomes a port 1
  // write to 0x05.
  data_.push_back(static_cast<std::uint8_t>(reg & 0xFF));
  data_.push_back(value);
}

void VgmWriter::markLoop() {
  // An offset in the commands, not in the file. The time since the last command has not been
  // written yet, so its wait falls after this point, inside the loop.
  loopAt_ = data_.size();
  loopSample_ = now_;
}

void VgmWriter::appendTag(std::vector<std::uint8_t>& file) const {
  // The tag's strings are told apart by position alone, so slots left empty here still go out as a
  // bare terminator.
  std::array<std::string_view, vgm::kTagStrings> strings{};
  strings[static_cast<std::size_t>(vgm::TagString::TrackName)] = tags_.track;
  strings[static_cast<std::size_t>(vgm::TagString::GameName)] = tags_.game;
  strings[static_cast<std::size_t>(vgm::TagString::Converter)] = tags_.converter;
  strings[static_cast<std::size_t>(vgm::TagString::Notes)] = tags_.notes;
  std::vector<std::uint8_t> text;
  for (const std::string_view s : strings) appendUtf16(text, s);
  file.insert(file.end(), vgm::kTagMagic.begin(), vgm::kTagMagic.end());
  append32(file, vgm::kTagVersion);
  append32(file, static_cast<std::uint32_t>(text.size()));
  file.insert(file.end(), text.begin(), text.end());
}

std::vector<std::uint8_t> VgmWriter::finish(std::uint64_t totalSamples) {
  if (!error_.empty()) return {};
  // The silence after the last write. A total earlier than that write leaves now_ as it is, and
  // the header then gives now_.
  waitUntil(totalSamples);
  if (now_ > std::numeric_limits<std::uint32_t>::max()) {
    error_ = "too long for a VGM log (over 27 hours)";
    return {};
  }
  data_.push_back(vgm::kEndOfData);

  std::vector<std::uint8_t> file(vgm::kHeaderSize, 0);
  std::copy(vgm::kMagic.begin(), vgm::kMagic.end(), file.begin());
  put32(file, vgm::kVersionField, vgm::kVersion);
  put32(file, vgm::kTotalSamplesField, static_cast<std::uint32_t>(now_));
  // VGM offsets count from the field that holds them, hence the subtraction here and in the loop,
  // tag and end fields.
  put32(file, vgm::kDataOffsetField, vgm::kHeaderSize - vgm::kDataOffsetField);
  // A loop of no length would have a player spin on the spot.
  if (loopAt_ && now_ > loopSample_) {
    put32(file, vgm::kLoopOffsetField, static_cast<std::uint32_t>(vgm::kHeaderSize + *loopAt_ - vgm::kLoopOffsetField));
    put32(file, vgm::kLoopSamplesField, static_cast<std::uint32_t>(now_ - loopSample_));
  }
  if (chips_.opl3)
    put32(file, vgm::kYmf262ClockField, vgm::kYmf262Clock);
  else
    put32(file, vgm::kYm3812ClockField, vgm::kYm3812Clock | (chips_.count == 2 ? vgm::kDualChipBit : 0));
  // Copied in after a resize: g++ 12 wrongly warns of an insertion here
  // (a write out of bounds) in position-independent code.
  const std::size_t headerEnd = file.size();
  file.resize(headerEnd + data_.size());
  std::copy(data_.begin(), data_.end(), file.begin() + static_cast<std::ptrdiff_t>(headerEnd));
  // Has to come before appendTag(), while the file's size is still the place where the tag begins;
  // the end offset needs the finished size.
  put32(file, vgm::kTagOffsetField, static_cast<std::uint32_t>(file.size() - vgm::kTagOffsetField));
  appendTag(file);
  put32(file, vgm::kEndOffsetField, static_cast<std::uint32_t>(file.size() - vgm::kEndOffsetField));
  return file;
}

}  // namespace scorevue::reglog
