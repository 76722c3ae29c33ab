// Decoding and printing of the event stream.
#include "listing/event_listing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "listing/event_coding.h"
#include "listing/line_cache.h"
#include "listing/print_format.h"
#include "listing/wrapping.h"
#include "names/names.h"

namespace scorevue {
namespace {

struct ListingState {
  bool showAll = false;
  std::array<bool, 128> shown{};  // by the event byte's type and channel bits
  std::int32_t pendingDelay = 0;
  std::int32_t totalTicks = 0;
  bool timePending = false;
  std::array<std::uint8_t, 16> currentInstrument{};
};

class EventLister {
 public:
  EventLister(ScoreFile& file, const ListingOptions& options, OutputBuffer& out, UsageTables* usage,
              std::uint64_t linesBeforeKeeping)
      : file_(file), options_(options), out_(out), usage_(usage), linesBeforeKeeping_(linesBeforeKeeping) {
    state_.showAll = options.channelMask == kAllSet && options.typeMask == kAllSet;
    for (int bits = 0; bits < 128; ++bits) state_.shown[static_cast<std::size_t>(bits)] = isShown(splitEventByte(bits));
  }

  void run() {
    while (!file_.atEnd() && !out_.failed()) {  // lost output need not be made
      if (!state_.showAll) {
        if (usage_ != nullptr) listFiltered<true>();
        else listFiltered<false>();
      }
      if (const std::uint8_t* at = state_.showAll ? nullptr : file_.buffered(kWindow)) {
        listFromWindow(at);
        continue;
      }
      const int byte = file_.readByte();
      if (byte == kEndOfFile) return;
      const std::uint64_t offset = file_.position() - 1;
      const EventByte event = splitEventByte(byte);
      const bool shown = state_.shown[static_cast<std::size_t>(byte & 0x7F)];
      const EventData data = readData(event.type);
      update(event.type, event.channel, data);
      if (shown) {
        printPending();
        printEvent(offset, byte, event, data);
      }
      if (!state_.showAll && sumDelayInBlock(event.last)) continue;
      if (event.last) handleDelay();
    }
  }

 private:
  bool isShown(EventByte event) const {
    return state_.showAll || event.type == EventType::EndOfScore ||
           (hasBit(options_.channelMask, event.channel) && hasBit(options_.typeMask, static_cast<int>(event.type)));
  }
  static bool hasBit(std::uint16_t mask, int bit) { return ((mask >> bit) & 1u) != 0; }

  PlayingTimeText playingTime(std::int32_t ticks) const {
    return formatPlayingTime(ticks, tickRate_);
  }

  // The gathered delay and the time so far come before the next shown event.
  void printPending() {
    if (state_.pendingDelay != 0) {
      if (options_.time.on)
        print<"\t\t\tdelay: %ld  (%s)\n">(out_, state_.pendingDelay, playingTime(state_.pendingDelay));
      else
        print<"\t\t\tdelay: %ld\n">(out_, state_.pendingDelay);
      state_.pendingDelay = 0;
    }
    if (options_.time.on && state_.timePending) print<"\t\t\ttime: %s\n">(out_, playingTime(state_.totalTicks));
    state_.timePending = false;
  }

  // Percussion notes are named as instrument keys, the others by pitch. A
  // byte read past the end of the file names nothing.
  static std::string_view noteText(int channel, int note) {
    if (note == kEndOfFile) return kUnknownName;
    return channel == kPercussionChannel ? instrumentName(note + 100) : noteName(note);
  }

  std::uint8_t& currentInstrument(int channel) { return state_.currentInstrument[static_cast<std::size_t>(channel)]; }

  // The data bytes of an event (0 where it has none), read whether or not
  // the event is shown. Within a block no end of file can come, so the byte
  // count is worked out without a branch on the data.
  struct EventData {
    int first = 0;
    int second = 0;
  };
  EventData readData(EventType type) {
    const bool hasFirst = type != EventType::EndOfScore;
    if (const std::uint8_t* at = file_.buffered(2)) {
      // Masks rather than branches: the data bytes are too random to predict.
      const unsigned first = at[0];
      const unsigned withFirst = hasFirst;
      const unsigned withSecond =
          unsigned{type == EventType::Controller} | (unsigned{type == EventType::PlayNote} & (first >> 7));
      file_.skip(withFirst + withSecond);
      return {static_cast<int>(first & (0u - withFirst)), static_cast<int>(at[1] & (0u - withSecond))};
    }
    EventData data;
    if (hasFirst) data.first = file_.readByte();
    if (type == EventType::Controller || (type == EventType::PlayNote && (data.first & 0x80) != 0))
      data.second = file_.readByte();
    return data;
  }

  // The current instrument and the usage tables follow every event, shown or not.
  void update(EventType type, int ch, EventData data) {
    std::uint8_t& instrument = currentInstrument(ch);
    const bool change = type == EventType::Controller && data.first == 0;
    instrument = change ? static_cast<std::uint8_t>(data.second) : instrument;
    if (usage_ == nullptr) return;
    if (type == EventType::PlayNote) usage_->playNote(usageKey(ch, data.first, instrument));
    if (type == EventType::ReleaseNote) usage_->releaseNote(usageKey(ch, data.first, instrument));
  }

  // An event line's text past its offset depends on the event's bytes only,
  // so it is made once and then copied. Lines are kept by event byte and
  // first data byte: whole when there is no second data byte; else without
  // the second byte's two places, its hex digits (always at one column)
  // and the number that ends the line ("volume 100", "set pan -16"), which
  // are filled in. An instrument change, which names its second byte's
  // instrument, is kept whole by event byte and second byte.
  enum class LineShape { Whole, OpenValue, OpenPan, ByValue, Made };
  static LineShape lineShape(EventType type, EventData data) {
    if (data.first == kEndOfFile || data.second == kEndOfFile) return LineShape::Made;
    switch (type) {
      case EventType::PlayNote: return (data.first & 0x80) != 0 ? LineShape::OpenValue : LineShape::Whole;
      case EventType::Controller:
        return data.first == 0 ? LineShape::ByValue : data.first == 4 ? LineShape::OpenPan : LineShape::OpenValue;
      case EventType::EndOfScore: return LineShape::Made;
      default: return LineShape::Whole;
    }
  }
  LineCache::Slot* lineSlot(LineShape shape, int b, EventData data) {
    switch (shape) {
      case LineShape::Whole:
      case LineShape::OpenValue:
      case LineShape::OpenPan: return kept_->eventLines.find(static_cast<std::size_t>(b << 8 | data.first));
      case LineShape::ByValue:  // by channel, last flag and value
        return kept_->instrumentLines.find(static_cast<std::size_t>(((b >> 3 & 0x10) | (b & 0x0F)) << 8 | data.second));
      case LineShape::Made: break;
    }
    return nullptr;
  }
  static constexpr std::size_t kValueColumn = 6;  // "BB DD VV"
  // The number that ends a line kept open, and its newline.
  static char* formatClosingNumber(char* at, LineShape shape, int value) {
    return shape == LineShape::OpenPan ? formatInto<"%+d\n">(at, value - 64) : formatInto<"%d\n">(at, value);
  }

  void printEvent(std::uint64_t p, int b, EventByte event, EventData data) {
    if (!kept_) {
      if (linesBeforeKeeping_ > 0) {
        --linesBeforeKeeping_;
        return printEventLine(out_, p, b, event, data);
      }
      kept_ = std::make_unique<KeptLines>();
    }
    const LineShape shape = lineShape(event.type, data);
    LineCache::Slot* slot = lineSlot(shape, b, data);
    if (slot == nullptr) return printEventLine(out_, p, b, event, data);
    if (!LineCache::made(*slot)) {
      printEventLine(kept_->scratch, 0, b, event, data);
      keepLine(*slot, shape, data.second);
    }
    if (!LineCache::fits(*slot)) return printEventLine(out_, p, b, event, data);
    char* at = out_.claim(formattedRoom<"%06lX:  ">(p) + LineCache::kSlotSize + formattedRoom<"%+d\n">(0));
    at = formatInto<"%06lX:  ">(at, p);
    char* const text = at;
    at = LineCache::copy(at, *slot);
    if (shape == LineShape::OpenValue || shape == LineShape::OpenPan) {
      formatInto<"%02X">(text + kValueColumn, data.second);
      at = formatClosingNumber(at, shape, data.second);
    }
    out_.commit(at);
  }

  // Keeps the line just made in the scratch buffer in `slot`: the text past
  // its offset field (made for offset 0), less the places that `shape`
  // leaves open, which must hold `value` as printed.
  void keepLine(LineCache::Slot& slot, LineShape shape, int value) {
    constexpr std::string_view kZeroOffset = "000000:  ";
    kept_->scratch.flush();
    std::string_view line = kept_->scratchText;
    bool fits = line.starts_with(kZeroOffset);
    line.remove_prefix(kZeroOffset.size());
    if (fits && (shape == LineShape::OpenValue || shape == LineShape::OpenPan)) {
      char number[16];
      const char* end = formatClosingNumber(number, shape, value);
      const std::string_view tail(number, static_cast<std::size_t>(end - number));
      char hex[2];
      formatInto<"%02X">(hex, value);
      fits = line.size() > kValueColumn + 2 && line.substr(kValueColumn, 2) == std::string_view(hex, 2) &&
             line.ends_with(tail);
      line.remove_suffix(fits ? tail.size() : 0);
    }
    LineCache::keep(slot, fits ? line : std::string_view());
    kept_->scratchText.clear();
  }

  // Each event is one line: its offset, its bytes, its channel and meaning.
  static void printEventLine(OutputBuffer& out, std::uint64_t p, int b, EventByte event, EventData data) {
    const int ch = event.channel;
    const int e = data.first;
    switch (event.type) {
      case EventType::ReleaseNote:
        print<"%06lX:  %02X %02X\t\t#%d: release note %d (%s)\n">(out, p, b, e, ch, e, noteText(ch, e));
        return;
      case EventType::PlayNote:
        if ((e & 0x80) != 0) {
          const int note = e & 0x7F;
          const int v = data.second;
          print<"%06lX:  %02X %02X %02X\t#%d: play note %d (%s), volume %d\n">(out, p, b, note | 0x80, v, ch, note,
                                                                           noteText(ch, note), v);
        } else {
          print<"%06lX:  %02X %02X\t\t#%d: play note %d (%s)\n">(out, p, b, e, ch, e, noteText(ch, e));
        }
        return;
      case EventType::PitchWheel:
        print<"%06lX:  %02X %02X\t\t#%d: pitch wheel %+d\n">(out, p, b, e, ch, e - 128);
        return;
      case EventType::SystemEvent:
        printSystemEvent(out, p, b, e, ch);
        return;
      case EventType::Controller:
        printController(out, p, b, e, data.second, ch);
        return;
      case EventType::Unassigned5:
      case EventType::Unassigned7:
        print<"%06lX:  %02X %02X\t\t#%d: unknown command, parameter %d\n">(out, p, b, e, ch, e);
        return;
      case EventType::EndOfScore:
        print<"%06lX:  %02X \t\t#%d: end of score\n">(out, p, b, ch);
        return;
    }
  }

  static void printSystemEvent(OutputBuffer& out, std::uint64_t p, int b, int e, int ch) {
    switch (e) {
      case 10: print<"%06lX:  %02X %02X\t\t#%d: all sounds off\n">(out, p, b, e, ch); return;
      case 11: print<"%06lX:  %02X %02X\t\t#%d: all notes off\n">(out, p, b, e, ch); return;
      case 12: print<"%06lX:  %02X %02X\t\t#%d: mono\n">(out, p, b, e, ch); return;
      case 13: print<"%06lX:  %02X %02X\t\t#%d: poly\n">(out, p, b, e, ch); return;
      case 14: print<"%06lX:  %02X %02X\t\t#%d: reset all controllers\n">(out, p, b, e, ch); return;
      default: print<"%06lX:  %02X %02X\t\t#%d: system event %d\n">(out, p, b, e, ch, e); return;
    }
  }

  static void printController(OutputBuffer& out, std::uint64_t p, int b, int c, int v, int ch) {
    switch (c) {
      case 0:
        if (ch == kPercussionChannel) {
          if (const auto drumSet = drumSetName(v))
            print<"%06lX:  %02X %02X %02X\t#%d: set program %d (%s)\n">(out, p, b, c, v, ch, v, *drumSet);
          else
            print<"%06lX:  %02X %02X %02X\t#%d: set program %d\n">(out, p, b, c, v, ch, v);
        } else {
          print<"%06lX:  %02X %02X %02X\t#%d: set instrument %d (%s)\n">(
              out, p, b, c, v, ch, v, v >= 0 && v < 128 ? instrumentName(v) : "*Invalid*");
        }
        return;
      case 1: print<"%06lX:  %02X %02X %02X\t#%d: select bank %d\n">(out, p, b, c, v, ch, v); return;
      case 2: print<"%06lX:  %02X %02X %02X\t#%d: set modulation %d\n">(out, p, b, c, v, ch, v); return;
      case 3: print<"%06lX:  %02X %02X %02X\t#%d: set volume %d\n">(out, p, b, c, v, ch, v); return;
      case 4: print<"%06lX:  %02X %02X %02X\t#%d: set pan %+d\n">(out, p, b, c, v, ch, v - 64); return;
      case 5: print<"%06lX:  %02X %02X %02X\t#%d: set expression %d\n">(out, p, b, c, v, ch, v); return;
      case 6: print<"%06lX:  %02X %02X %02X\t#%d: set reverb depth %d\n">(out, p, b, c, v, ch, v); return;
      case 7: print<"%06lX:  %02X %02X %02X\t#%d: set chorus depth %d\n">(out, p, b, c, v, ch, v); return;
      case 8: print<"%06lX:  %02X %02X %02X\t#%d: set sustain pedal %d\n">(out, p, b, c, v, ch, v); return;
      case 9: print<"%06lX:  %02X %02X %02X\t#%d: set soft pedal %d\n">(out, p, b, c, v, ch, v); return;
      // 10 and up (and the end-of-file value)
      default: print<"%06lX:  %02X %02X %02X\t#%d: set control %d, %d\n">(out, p, b, c, v, ch, c, v); return;
    }
  }

  // A delay's length and value, worked out from the eight bytes where it
  // starts without a branch per byte: the length is one past the first byte
  // with bit 7 clear, and an event without a delay (last clear) has a delay
  // of length 0 and value 0. None when the delay is longer than eight bytes.
  struct DelayInWord {
    unsigned length;
    std::int32_t value;
  };
  static std::optional<DelayInWord> decodeDelay(std::uint64_t word, bool last) {
    const std::uint64_t stops = ~word & 0x8080808080808080u;
    if (stops == 0) return std::nullopt;
    // A product, not a choice: compilers make a branch of the choice.
    const unsigned length = (static_cast<unsigned>(std::countr_zero(stops)) / 8 + 1) * unsigned{last};
    return DelayInWord{length, delayValue(word, length)};
  }
  // The value of the delay of `length` bytes (0 to 8) at the start of `word`.
  static std::int32_t delayValue(std::uint64_t word, unsigned length) {
    // The seven-bit groups of all eight bytes, first byte most significant,
    // packed into 56 bits; the groups past the delay are shifted out.
    std::uint64_t groups = __builtin_bswap64(word & 0x7F7F7F7F7F7F7F7Fu);
    groups = ((groups & 0x7F007F007F007F00u) >> 1) | (groups & 0x007F007F007F007Fu);
    groups = ((groups & 0x3FFF00003FFF0000u) >> 2) | (groups & 0x00003FFF00003FFFu);
    groups = ((groups & 0x0FFFFFFF00000000u) >> 4) | (groups & 0x000000000FFFFFFFu);
    return asSigned32(static_cast<std::uint32_t>(groups >> (7 * (8 - length))));
  }

  // The value of a delay of `length` bytes (0 to 4) at the start of `word`:
  // delayValue's steps in 32 bits, which the filtered loop runs measurably
  // faster (about 15%) than the 64-bit way.
  static std::int32_t shortDelayValue(std::uint32_t word, unsigned length) {
    std::uint32_t groups = __builtin_bswap32(word & 0x7F7F7F7Fu);
    groups = ((groups & 0x7F007F00u) >> 1) | (groups & 0x007F007Fu);
    groups = ((groups & 0x3FFF0000u) >> 2) | (groups & 0x00003FFFu);
    return asSigned32(static_cast<std::uint32_t>(std::uint64_t{groups} >> (7 * (4 - length))));
  }

  // Eight bytes from `at`, the first one lowest.
  static std::uint64_t loadWord(const std::uint8_t* at) {
    std::uint64_t word = 0;
    for (unsigned i = 0; i < 8; ++i) word |= std::uint64_t{at[i]} << (8 * i);
    return word;
  }

  // With eight bytes in the block, a delay is decoded from them at once.
  struct DelayInBlock {
    const std::uint8_t* bytes;
    unsigned length;
    std::int32_t value;
  };
  std::optional<DelayInBlock> delayInBlock(bool last) const {
    const std::uint8_t* at = file_.buffered(8);
    if (at == nullptr) return std::nullopt;
    const auto delay = decodeDelay(loadWord(at), last);
    if (!delay) return std::nullopt;
    return DelayInBlock{at, delay->length, delay->value};
  }

  // By event byte: the event's length without a volume byte, and whether a
  // volume byte follows when the first data byte has bit 7 set (play note).
  static constexpr unsigned kLengthBits = 3;
  static constexpr unsigned kVolumeShift = 2;
  static constexpr auto kEventShapes = [] {
    std::array<std::uint8_t, 256> shapes{};
    for (int byte = 0; byte < 256; ++byte) {
      const EventType type = splitEventByte(byte).type;
      const unsigned length = type == EventType::EndOfScore ? 1 : type == EventType::Controller ? 3 : 2;
      shapes[static_cast<std::size_t>(byte)] =
          static_cast<std::uint8_t>(length | unsigned{type == EventType::PlayNote} << kVolumeShift);
    }
    return shapes;
  }();

  // Eight bytes in the block hold an event and a short delay after it, the
  // usual case. They are decoded from one word, with masks in place of
  // branches on the data, whose bytes are too random to predict.
  static constexpr std::size_t kWindow = 8;
  struct WindowEvent {
    int byte;
    EventByte event;
    EventData data;
    unsigned length;    // of the event, 1 to 3 bytes
    bool delayFits;     // a delay, if any, ends in the window
    DelayInWord delay;  // when it fits; length and value 0 without a delay
  };
  static WindowEvent decodeWindow(const std::uint8_t* at) {
    const std::uint64_t low = loadWord(at);
    const int byte = static_cast<int>(low & 0xFF);
    const auto first = static_cast<unsigned>(low >> 8) & 0xFFu;
    const auto second = static_cast<unsigned>(low >> 16) & 0xFFu;
    const unsigned shape = kEventShapes[static_cast<std::size_t>(byte)];
    const unsigned length = (shape & kLengthBits) + ((shape >> kVolumeShift) & (first >> 7));
    const EventData data{static_cast<int>(first & (0u - unsigned{length > 1})),
                         static_cast<int>(second & (0u - unsigned{length > 2}))};
    // The delay is looked for in the first word only, where short ones lie:
    // it ends at its first byte with bit 7 clear. No delay has length 0.
    const std::uint64_t delayStops = (~low & 0x8080808080808080u) >> (8 * length);
    const bool last = (byte & 0x80) != 0;
    const unsigned delayLength =
        (static_cast<unsigned>(std::countr_zero(delayStops)) / 8 + 1) & (0u - unsigned{last});
    // Delays of up to four bytes, as all real ones are, are taken here.
    const bool fits = (delayStops & 0x80808080u) != 0 || !last;
    // A longer one is left to the byte-wise way; its value here is not used.
    const unsigned valueLength = std::min(delayLength, 4u);
    return {byte, splitEventByte(byte), data, length, fits,
            {delayLength, shortDelayValue(static_cast<std::uint32_t>(low >> (8 * length)), valueLength)}};
  }

  // Under a filter, an event that the filtered loop stopped at (one with a
  // delay too long for the window), or any when the output failed.
  void listFromWindow(const std::uint8_t* at) {
    const WindowEvent w = decodeWindow(at);
    const std::uint64_t offset = file_.position();
    update(w.event.type, w.event.channel, w.data);
    if (state_.shown[static_cast<std::size_t>(w.byte & 0x7F)]) {
      printPending();
      printEvent(offset, w.byte, w.event, w.data);
    }
    if (!w.delayFits) {
      file_.skip(w.length);
      if (w.event.last) handleDelay();
      return;
    }
    file_.skip(w.length + w.delay.length);
    // No delay has the value 0, which changes no sum.
    addDelay(w.delay.value);
    state_.timePending = state_.timePending || w.event.last;
  }

  // Under a filter most events are hidden: they only move the current
  // instruments, the usage tables and the sums of the delays, and no delay
  // is a line of its own. The events are gone through here, with the
  // position and the sums held in registers, up to a long delay or the last
  // eight bytes of the block; the shown ones are printed on the way.
  // Without the usage tables the current instruments matter to nothing.
  template <bool kCounting>
  void listFiltered() {
    const std::uint8_t* begin = file_.buffered(kWindow);
    if (begin == nullptr) return;
    const std::uint8_t* const end = begin + (file_.available() - kWindow);
    const std::uint8_t* at = begin;
    std::int32_t pending = state_.pendingDelay;
    std::int32_t total = state_.totalTicks;
    bool timePending = state_.timePending;
    const auto handBack = [&] {
      file_.skip(static_cast<std::size_t>(at - begin));
      state_.pendingDelay = pending;
      state_.totalTicks = total;
      state_.timePending = timePending;
    };
    while (at <= end) {
      const WindowEvent w = decodeWindow(at);
      if (!w.delayFits) break;
      if constexpr (kCounting) update(w.event.type, w.event.channel, w.data);
      if (state_.shown[static_cast<std::size_t>(w.byte & 0x7F)]) {
        // Printed with the loop's state handed back and taken up again, so
        // that the loop's registers need not last through the printing.
        handBack();
        printShown(w.byte, w.data.first, w.data.second);
        if (out_.failed()) return;  // lost output need not be made
        begin = at = file_.buffered(0);
        pending = state_.pendingDelay;
        total = state_.totalTicks;
        timePending = state_.timePending;
      }
      if constexpr (kCounting) usage_->delay(w.delay.value);
      pending = wrappingAdd32(pending, w.delay.value);
      total = wrappingAdd32(total, w.delay.value);
      timePending = timePending || w.event.last;
      at += w.length + w.delay.length;
    }
    handBack();
  }

  [[gnu::noinline]] void printShown(int byte, int first, int second) {
    printPending();
    printEvent(file_.position(), byte, splitEventByte(byte), EventData{first, second});
  }

  // Under a filter a delay is only summed, not printed.
  bool sumDelayInBlock(bool last) {
    const auto delay = delayInBlock(last);
    if (!delay) return false;
    file_.skip(delay->length);
    addDelay(delay->value);
    state_.timePending = state_.timePending || last;
    return true;
  }

  // The end of a delay line: the value and, with /T, its playing time.
  void printDelayValue(OutputBuffer& out, std::int32_t value) {
    if (options_.time.on)
      print<"\t\tdelay: %ld  (%s)\n">(out, value, playingTime(value));
    else
      print<"\t\tdelay: %ld\n">(out, value);
  }

  void printDelayLine(OutputBuffer& out, std::uint64_t offset, const DelayInBlock& delay) {
    char* at = out.claim(formattedRoom<"%06lX:  ">(offset) + 8 * formattedRoom<"%02X ">(0));
    at = formatInto<"%06lX:  ">(at, offset);
    for (unsigned i = 0; i < delay.length; ++i) at = formatInto<"%02X ">(at, delay.bytes[i]);
    out.commit(at);
    printDelayValue(out, delay.value);
  }

  // Without a filter a delay is a line of its own, with its offset and bytes.
  // A byte past the end of the file (kEndOfFile, printed FFFF) is taken like
  // any other and ends the delay, so a cut-off delay still ends.
  void handleDelay() {
    const std::uint64_t offset = file_.position();
    std::int32_t value = 0;
    // Under a filter sumDelayInBlock has already found the in-block way closed.
    if (const auto delay = state_.showAll ? delayInBlock(true) : std::nullopt) {
      value = delay->value;
      printDelayLine(out_, offset, *delay);
      file_.skip(delay->length);
    } else {
      if (state_.showAll) print<"%06lX:  ">(out_, offset);
      int byte;
      do {
        byte = file_.readByte();
        if (state_.showAll) print<"%02X ">(out_, byte);
        value = appendDelayGroup(value, byte);
      } while (delayContinues(byte) && byte != kEndOfFile);
      if (state_.showAll) printDelayValue(out_, value);
    }
    addDelay(value);
    state_.timePending = true;
  }

  void addDelay(std::int32_t value) {
    if (!state_.showAll) state_.pendingDelay = wrappingAdd32(state_.pendingDelay, value);
    state_.totalTicks = wrappingAdd32(state_.totalTicks, value);
    if (usage_) usage_->delay(value);
  }

  ScoreFile& file_;
  const ListingOptions& options_;
  OutputBuffer& out_;
  UsageTables* usage_;
  ListingState state_;
  TickRate tickRate_{options_.time.ticksPerSecond};
  // Keeping lines pays off in long listings only: real scores have some
  // thousands of events, whose lines cost more to keep (fresh memory, each
  // line made twice) than copying them would save.
  std::uint64_t linesBeforeKeeping_;
  struct KeptLines {
    LineCache eventLines{1 << 16, 6144};        // by event byte and first data byte
    LineCache instrumentLines{1 << 13, 2048};  // instrument changes, by event byte and value
    std::string scratchText;
    OutputBuffer scratch{scratchText};
  };
  std::unique_ptr<KeptLines> kept_;
};

}  // namespace

void listEvents(ScoreFile& file, const ScoreHeader& header, const ListingOptions& options, OutputBuffer& out,
                UsageTables* usage, std::uint64_t linesBeforeKeeping) {
  file.seek(header.scoreStart);
  EventLister(file, options, out, usage, linesBeforeKeeping).run();
}

}  // namespace scorevue
