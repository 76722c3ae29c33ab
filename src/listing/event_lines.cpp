// The texts of event lines, and the kept copies of lines seen before.
#include "listing/event_lines.h"

#include <string>
#include <string_view>

#include "listing/line_cache.h"
#include "names/names.h"
#include "score/music_facts.h"
#include "text/print_format.h"

namespace scorevue {
namespace {

// Percussion notes are named as instrument keys, the others by pitch. A
// byte read past the end of the file names nothing.
std::string_view noteText(int channel, int note) {
  if (note == kEndOfFile) return kUnknownName;
  return channel == kPercussionChannel ? instrumentName(percussionKey(note)) : noteName(note);
}

void printSystemEvent(OutputBuffer& out, std::uint64_t p, int b, int e, int ch) {
  if (isSystemEvent(e))
    print<"%06lX:  %02X %02X\t\t#%d: %s\n">(out, p, b, e, ch, systemEventWords(e));
  else
    print<"%06lX:  %02X %02X\t\t#%d: system event %d\n">(out, p, b, e, ch, e);
}

void printController(OutputBuffer& out, std::uint64_t p, int b, int c, int v, int ch) {
  if (c == kInstrumentController) {
    if (ch == kPercussionChannel) {
      if (const auto drumSet = drumSetName(v))
        print<"%06lX:  %02X %02X %02X\t#%d: set program %d (%s)\n">(out, p, b, c, v, ch, v, *drumSet);
      else
        print<"%06lX:  %02X %02X %02X\t#%d: set program %d\n">(out, p, b, c, v, ch, v);
    } else {
      print<"%06lX:  %02X %02X %02X\t#%d: set instrument %d (%s)\n">(
          out, p, b, c, v, ch, v, v >= 0 && v < 128 ? instrumentName(v) : "*Invalid*");
    }
  } else if (c == kPanController) {
    print<"%06lX:  %02X %02X %02X\t#%d: set pan %+d\n">(out, p, b, c, v, ch, v - kPanCentre);
  } else if (isController(c)) {
    const std::string_view verb = c == kBankController ? "select" : "set";
    print<"%06lX:  %02X %02X %02X\t#%d: %s %s %d\n">(out, p, b, c, v, ch, verb,
                                                     kControllerWords[static_cast<std::size_t>(c)], v);
  } else {  // 10 and up (and the end-of-file value)
    print<"%06lX:  %02X %02X %02X\t#%d: set control %d, %d\n">(out, p, b, c, v, ch, c, v);
  }
}

// A line's text past its offset depends on the event's bytes only, so it is
// made once and then copied. Lines are kept by event byte and first data
// byte: whole when there is no second data byte; else without the second
// byte's two places, its hex digits (always at one column) and the number
// that ends the line ("volume 100", "set pan -16"), which are filled in. An
// instrument change, which names its second byte's instrument, is kept whole
// by event byte and second byte. The event byte's last bit shows in its hex
// digits only, which are always filled in: an event and its twin with a
// delay after it share one kept line.
enum class LineShape { Whole, OpenValue, OpenPan, ByValue, Made };
LineShape lineShape(EventType type, int first, int second) {
  if (first == kEndOfFile || second == kEndOfFile) return LineShape::Made;
  switch (type) {
    case EventType::PlayNote: return playHasVolume(first) ? LineShape::OpenValue : LineShape::Whole;
    case EventType::Controller:
      return first == kInstrumentController ? LineShape::ByValue
             : first == kPanController      ? LineShape::OpenPan
                                            : LineShape::OpenValue;
    case EventType::EndOfScore: return LineShape::Made;
    default: return LineShape::Whole;
  }
}

constexpr std::size_t kEventByteColumn = 0;  // "BB DD VV"
constexpr std::size_t kValueColumn = 6;

// The number that ends a line kept open, and its newline.
[[gnu::always_inline]] inline char* formatClosingNumber(char* at, LineShape shape, int value) {
  return shape == LineShape::OpenPan ? formatInto<"%+d\n">(at, value - kPanCentre) : formatInto<"%d\n">(at, value);
}

}  // namespace

void printEventLine(OutputBuffer& out, std::uint64_t p, int b, int e, int second) {
  const int ch = b & 0x0F;
  switch (splitEventByte(b).type) {
    case EventType::ReleaseNote:
      print<"%06lX:  %02X %02X\t\t#%d: release note %d (%s)\n">(out, p, b, e, ch, e, noteText(ch, e));
      return;
    case EventType::PlayNote:
      if (playHasVolume(e)) {
        const int note = playedNote(e);
        print<"%06lX:  %02X %02X %02X\t#%d: play note %d (%s), volume %d\n">(out, p, b, note | 0x80, second, ch, note,
                                                                             noteText(ch, note), second);
      } else {
        print<"%06lX:  %02X %02X\t\t#%d: play note %d (%s)\n">(out, p, b, e, ch, e, noteText(ch, e));
      }
      return;
    case EventType::PitchWheel:
      print<"%06lX:  %02X %02X\t\t#%d: pitch wheel %+d\n">(out, p, b, e, ch, e - kPitchWheelCentre);
      return;
    case EventType::SystemEvent: printSystemEvent(out, p, b, e, ch); return;
    case EventType::Controller: printController(out, p, b, e, second, ch); return;
    case EventType::Unassigned5:
    case EventType::Unassigned7:
      print<"%06lX:  %02X %02X\t\t#%d: unknown command, parameter %d\n">(out, p, b, e, ch, e);
      return;
    case EventType::EndOfScore: print<"%06lX:  %02X \t\t#%d: end of score\n">(out, p, b, ch); return;
  }
}

struct EventLines::KeptLines {
  LineCache eventLines{1 << 15, 6144};       // by event byte less its last bit, and first data byte
  LineCache instrumentLines{1 << 12, 2048};  // instrument changes, by channel and value
  std::string scratchText;
  OutputBuffer scratch{scratchText};

  LineCache::Slot* slot(LineShape shape, int b, int first, int second) {
    switch (shape) {
      case LineShape::Whole:
      case LineShape::OpenValue:
      case LineShape::OpenPan: return eventLines.find(static_cast<std::size_t>((b & 0x7F) << 8 | first));
      case LineShape::ByValue: return instrumentLines.find(static_cast<std::size_t>((b & 0x0F) << 8 | second));
      case LineShape::Made: break;
    }
    return nullptr;
  }

  // Keeps the line just made in the scratch buffer in `slot`: the text past
  // its offset field (made for offset 0), less the places that `shape`
  // leaves open, which must hold `value` as printed.
  void keep(LineCache::Slot& slot, LineShape shape, int value) {
    constexpr std::string_view kZeroOffset = "000000:  ";
    scratch.flush();
    std::string_view line = scratchText;
    bool fits = line.starts_with(kZeroOffset);
    line.remove_prefix(kZeroOffset.size());
    if (fits && (shape == LineShape::OpenValue || shape == LineShape::OpenPan)) {
      char number[16];
      const char* end = formatClosingNumber(number, shape, value);
      const std::string_view tail(number, static_cast<std::size_t>(end - number));
      char hex[16];  // room for any number
      formatInto<"%02X">(hex, value);
      fits = line.size() > kValueColumn + 2 && line.substr(kValueColumn, 2) == std::string_view(hex, 2) &&
             line.ends_with(tail);
      line.remove_suffix(fits ? tail.size() : 0);
    }
    LineCache::keep(slot, fits ? line : std::string_view());
    scratchText.clear();
  }
};

EventLines::EventLines(OutputBuffer& out, std::uint64_t linesBeforeKeeping)
    : out_(out), linesBeforeKeeping_(linesBeforeKeeping) {}

EventLines::~EventLines() = default;

void EventLines::print(const ScoreEvent& event) {
  const std::uint64_t p = event.offset;
  const int b = event.byte;
  if (!kept_) {
    if (linesBeforeKeeping_ > 0) {
      --linesBeforeKeeping_;
      return printEventLine(out_, p, b, event.first, event.second);
    }
    kept_ = std::make_unique<KeptLines>();
  }
  const LineShape shape = lineShape(event.type(), event.first, event.second);
  LineCache::Slot* slot = kept_->slot(shape, b, event.first, event.second);
  if (slot == nullptr) return printEventLine(out_, p, b, event.first, event.second);
  if (!LineCache::made(*slot)) {
    printEventLine(kept_->scratch, 0, b, event.first, event.second);
    kept_->keep(*slot, shape, event.second);
  }
  if (!LineCache::fits(*slot)) return printEventLine(out_, p, b, event.first, event.second);
  char* at = out_.claim(formattedRoom<"%06lX:  ">(p) + LineCache::kSlotSize + formattedRoom<"%+d\n">(0));
  at = formatInto<"%06lX:  ">(at, p);
  char* const text = at;
  at = LineCache::copy(at, *slot);
  formatInto<"%02X">(text + kEventByteColumn, b);
  if (shape == LineShape::OpenValue || shape == LineShape::OpenPan) {
    formatInto<"%02X">(text + kValueColumn, event.second);
    at = formatClosingNumber(at, shape, event.second);
  }
  out_.commit(at);
}

}  // namespace scorevue
