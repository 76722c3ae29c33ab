// The byte-wise way of the event decoder.
#include "score/event_decoder.h"

#include "score/wrapping.h"

namespace scorevue {

EventDecoder::EventDecoder(ScoreFile& file, std::uint64_t scoreStart, DecodeUntil until) : file_(file), until_(until) {
  file_.seek(scoreStart);
}

bool EventDecoder::decodeOne(ScoreEvent& event) {
  const int byte = file_.readByte();
  if (byte == kEndOfFile) return false;
  event = ScoreEvent{};
  event.offset = file_.position() - 1;
  event.byte = byte;
  event.time = time_;
  event.delaysBefore = delays_;
  readData(event);
  event.instrument = static_cast<std::uint8_t>(followInstrument(byte, event.first, event.second));
  if (event.last()) readDelay(event.delay);
  return true;
}

// A data byte past the end of the file is kEndOfFile, whose bit 7 is set:
// a play note cut off there reads a volume byte too.
void EventDecoder::readData(ScoreEvent& event) {
  const EventType type = event.type();
  if (const std::uint8_t* at = file_.buffered(kMostDataBytes)) {
    // Masks rather than branches: the data bytes are too random to predict.
    const unsigned first = at[0];
    const unsigned count = dataBytesOf(type, static_cast<int>(first));
    file_.skip(count);
    event.first = static_cast<int>(first & (0u - unsigned{count > 0}));
    event.second = static_cast<int>(at[1] & (0u - unsigned{count > 1}));
    return;
  }
  if (dataBytesOfType(type) > 0) event.first = file_.readByte();
  if (dataBytesOf(type, event.first) > 1) event.second = file_.readByte();
}

// A delay ends at its first byte with bit 7 clear, or at the end of the
// file, whose value (kEndOfFile) is taken as a last group of 0x7F.
void EventDecoder::readDelay(ScoreDelay& delay) {
  delay.offset = file_.position();
  if (const std::uint8_t* at = file_.buffered(window::kWindow)) {
    if (const auto inWord = window::decodeDelay(window::loadWord(at))) {
      delay.bytes = at;
      delay.length = inWord->length;
      delay.value = inWord->value;
      file_.skip(inWord->length);
      return;
    }
  }
  longDelay_.clear();
  DelayValue value = 0;
  for (;;) {
    const int byte = file_.readByte();
    value = appendDelayGroup(value, byte);
    if (byte == kEndOfFile) {
      delay.cutOff = true;
      break;
    }
    longDelay_.push_back(static_cast<std::uint8_t>(byte));
    if (!delayContinues(byte)) break;
  }
  delay.bytes = longDelay_.data();
  delay.length = longDelay_.size();
  delay.value = value;
}

}  // namespace scorevue
