// Writing a score's header, instrument list and events as bytes.
#include "score/score_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace scorevue {
namespace {

// Clamped before the cast, which alone would wrap 65536 round to 0.
std::uint16_t field(std::uint64_t value) { return static_cast<std::uint16_t>(std::min(value, kLargestHeaderField)); }

// Made as an event without a delay; writeDelay() and delayAsRead() set bit 7 once one follows.
std::uint8_t eventByte(EventType type, int channel) {
  return static_cast<std::uint8_t>(joinEventByte({false, type, channel}));
}

// Event bytes kept back while streaming before they are sent, at the next event.
constexpr std::size_t kStreamBlock = 64 * 1024;

}  // namespace

void appendScoreHeader(const ScoreHeader& header, std::vector<std::uint8_t>& out) {
  // The vector may hold bytes already, so the field offsets count from its old end.
  const std::size_t base = out.size();
  out.insert(out.end(), kScoreMagic.begin(), kScoreMagic.end());
  out.resize(base + kHeaderSize, 0);
  for (const HeaderField& f : kHeaderFields) {
    const std::uint16_t value = header.*f.field;
    out[base + f.offset] = static_cast<std::uint8_t>(value & 0xFF);
    out[base + f.offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }
}

ScoreWriter& ScoreWriter::channels(unsigned primary, unsigned secondary) {
  primary_ = primary;
  secondary_ = secondary;
  return *this;
}

ScoreWriter& ScoreWriter::listInstrument(int key, std::span<const int> banks) {
  refuseStreamed("an instrument listed");
  list_.push_back(static_cast<std::uint8_t>(key));
  list_.push_back(static_cast<std::uint8_t>(banks.size()));
  for (const int bank : banks) list_.push_back(static_cast<std::uint8_t>(bank));
  ++instrumentCount_;
  return *this;
}

ScoreWriter& ScoreWriter::gap(std::span<const std::uint8_t> bytes) {
  refuseStreamed("a gap");
  gap_.insert(gap_.end(), bytes.begin(), bytes.end());
  return *this;
}

ScoreWriter& ScoreWriter::event(EventType type, int channel, int first, int second) {
  // The last event's delay is whole once another event follows it.
  if (sink_ != nullptr && events_.size() >= kStreamBlock) {
    // Sending waits until a new event arrives, because a delay still has to set bit 7 in the last
    // event's byte. Clearing moves later indices back to 0, so lastEvent_ and delayAt_ are set
    // afresh below, while sent_ keeps the running total.
    sink_->write(events_);
    sent_ += events_.size();
    events_.clear();
  }
  lastEvent_ = events_.size();
  asTheyAre_ = false;
  events_.push_back(eventByte(type, channel));
  // The count is judged on the low eight bits, the same value that is written.
  const unsigned count = dataBytesOf(type, first & 0xFF);
  if (count > 0) events_.push_back(static_cast<std::uint8_t>(first));
  if (count > 1) events_.push_back(static_cast<std::uint8_t>(second));
  delayAt_ = events_.size();
  delayTicks_ = 0;
  // Only the first end of score fixes the length, its own byte included; a delay put after it does
  // not count.
  if (type == EventType::EndOfScore && !scoreLength_) scoreLength_ = sent_ + events_.size();
  return *this;
}

ScoreWriter& ScoreWriter::eventBytes(std::span<const std::uint8_t> bytes) {
  events_.insert(events_.end(), bytes.begin(), bytes.end());
  // Without a known last event, delay() and delayAsRead() throw until event() is called again.
  lastEvent_.reset();
  asTheyAre_ = true;
  return *this;
}

ScoreWriter& ScoreWriter::play(int channel, int note, std::optional<int> volume) {
  // Bit 7 announces the volume byte: note 60 is written as 0xBC, then the volume. Without a volume
  // the bit is cleared, so no second byte is written.
  if (volume) return event(EventType::PlayNote, channel, note | 0x80, *volume);
  return event(EventType::PlayNote, channel, note & 0x7F);
}

ScoreWriter& ScoreWriter::delay(std::uint64_t ticks) {
  if (!lastEvent_) throw std::logic_error("a delay before the first event of a score");
  // Repeated calls add up to one delay: 100 ticks and 100 more are coded again as 200, not as two
  // delays.
  delayTicks_ += ticks;
  writeDelay();
  return *this;
}

ScoreWriter& ScoreWriter::delayAsRead(std::span<const std::uint8_t> bytes) {
  if (!lastEvent_) throw std::logic_error("a delay before the first event of a score");
  const auto stops = [](std::uint8_t byte) { return !delayContinues(byte); };
  // The first byte with bit 7 clear must be the last one: 0x81 0x48 passes, 0x48 0x00 does not.
  // The empty case is tested first because it has no last byte to compare with.
  if (bytes.empty() || std::find_if(bytes.begin(), bytes.end(), stops) != bytes.end() - 1)
    throw std::invalid_argument("not the bytes of one whole delay");
  delayTicks_ = 0;
  // Seven bits a byte, the first most significant: 0x81 0x48 gives 1 * 128 + 72 = 200. The value
  // is kept so that a later delay() can add to it.
  for (const std::uint8_t byte : bytes) delayTicks_ = delayTicks_ << 7 | (byte & 0x7Fu);
  events_.resize(delayAt_);
  events_[*lastEvent_] |= 0x80;
  events_.insert(events_.end(), bytes.begin(), bytes.end());
  return *this;
}

void ScoreWriter::writeDelay() {
  // Cutting back to where the delay starts drops its earlier coding, so the new total replaces it.
  events_.resize(delayAt_);
  events_[*lastEvent_] |= 0x80;
  appendDelay(delayTicks_, events_);
}

// An event() after raw bytes clears asTheyAre_, and an end is then added again.
bool ScoreWriter::addsEnd() const { return !scoreLength_ && !asTheyAre_; }

std::uint64_t ScoreWriter::scoreLength() const {
  return scoreLength_ ? *scoreLength_ : sent_ + events_.size() + (addsEnd() ? 1 : 0);
}

void ScoreWriter::refuseStreamed(const char* what) const {
  if (sink_ != nullptr) throw std::logic_error(std::string(what) + " after the score started streaming");
}

ScoreWriter& ScoreWriter::streamTo(const ScoreHeader& header, ScoreSink& sink) {
  refuseStreamed("a second sink");
  std::vector<std::uint8_t> start;
  start.reserve(kHeaderSize + list_.size() + gap_.size());
  appendScoreHeader(header, start);
  start.insert(start.end(), list_.begin(), list_.end());
  start.insert(start.end(), gap_.begin(), gap_.end());
  // Events written before this call are not sent here; they stay in events_ and go out with the
  // first block. The sink is kept by pointer, so it must live until finish() returns.
  sink.write(start);
  sink_ = &sink;
  events_.reserve(kStreamBlock + 16);
  return *this;
}

void ScoreWriter::finish() {
  if (sink_ == nullptr) throw std::logic_error("a score finished that was not streaming");
  if (addsEnd()) {
    events_.push_back(eventByte(EventType::EndOfScore, 0));
    // Worked out before sent_ grows, or the kept bytes would count twice. Setting it also makes
    // addsEnd() false, so scoreLength() does not count a second end.
    scoreLength_ = sent_ + events_.size();
  }
  sink_->write(events_);
  sent_ += events_.size();
  events_.clear();
  // The index would point into the emptied vector. sink_ stays set, so bytes() still refuses.
  lastEvent_.reset();
}

ScoreHeader ScoreWriter::header() const {
  ScoreHeader header;
  header.scoreLength = field(scoreLength());
  header.scoreStart = field(scoreStart());
  header.primaryChannels = field(primary_);
  header.secondaryChannels = field(secondary_);
  header.instrumentCount = field(instrumentCount_);
  return header;
}

std::vector<std::uint8_t> ScoreWriter::bytes(const ScoreHeader& header) const {
  refuseStreamed("the whole score asked for");
  std::vector<std::uint8_t> out;
  // A score not streamed is held whole in memory, so its size fits.
  out.reserve(static_cast<std::size_t>(size()) + 1);
  appendScoreHeader(header, out);
  out.insert(out.end(), list_.begin(), list_.end());
  out.insert(out.end(), gap_.begin(), gap_.end());
  out.insert(out.end(), events_.begin(), events_.end());
  // Added to the copy only, so calling again gives the same bytes; scoreLength() has already
  // counted it.
  if (addsEnd()) out.push_back(eventByte(EventType::EndOfScore, 0));
  return out;
}

}  // namespace scorevue
