// Decoding and printing of the event stream.
#include "listing/event_listing.h"

#include <array>

#include "listing/event_coding.h"
#include "listing/print_format.h"
#include "listing/wrapping.h"
#include "names/names.h"

namespace scorevue {
namespace {

struct ListingState {
  bool showAll = false;
  std::int32_t pendingDelay = 0;
  std::int32_t totalTicks = 0;
  bool timePending = false;
  std::array<std::uint8_t, 16> currentInstrument{};
};

class EventLister {
 public:
  EventLister(ScoreFile& file, const ListingOptions& options, OutputBuffer& out, UsageTables* usage)
      : file_(file), options_(options), out_(out), usage_(usage) {
    state_.showAll = options.channelMask == kAllSet && options.typeMask == kAllSet;
  }

  void run() {
    while (!file_.atEnd() && !out_.failed()) {  // lost output need not be made
      const std::uint64_t offset = file_.position();
      const int byte = file_.readByte();
      if (byte == kEndOfFile) return;
      const EventByte event = splitEventByte(byte);
      const bool shown = isShown(event);
      if (shown) beginLine(offset, byte);
      handleData(event, shown);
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
    return formatPlayingTime(ticks, options_.time.ticksPerSecond);
  }

  // The gathered delay and the time so far come before the next shown event.
  void beginLine(std::uint64_t offset, int byte) {
    if (state_.pendingDelay != 0) {
      if (options_.time.on)
        print<"\t\t\tdelay: %ld  (%s)\n">(out_, state_.pendingDelay, playingTime(state_.pendingDelay));
      else
        print<"\t\t\tdelay: %ld\n">(out_, state_.pendingDelay);
      state_.pendingDelay = 0;
    }
    if (options_.time.on && state_.timePending) print<"\t\t\ttime: %s\n">(out_, playingTime(state_.totalTicks));
    state_.timePending = false;
    print<"%06lX:  %02X ">(out_, offset, byte);
  }

  // Percussion notes are named as instrument keys, the others by pitch. A
  // byte read past the end of the file names nothing.
  static std::string_view noteText(int channel, int note) {
    if (note == kEndOfFile) return kUnknownName;
    return channel == kPercussionChannel ? instrumentName(note + 100) : noteName(note);
  }

  std::uint8_t& currentInstrument(int channel) { return state_.currentInstrument[static_cast<std::size_t>(channel)]; }

  void handleData(EventByte event, bool shown) {
    const int ch = event.channel;
    switch (event.type) {
      case EventType::ReleaseNote: {
        const int e = file_.readByte();
        if (usage_) usage_->releaseNote(usageKey(ch, e, currentInstrument(ch)));
        if (shown) print<"%02X\t\t#%d: release note %d (%s)\n">(out_, e, ch, e, noteText(ch, e));
        return;
      }
      case EventType::PlayNote: {
        const int e = file_.readByte();
        if (usage_) usage_->playNote(usageKey(ch, e, currentInstrument(ch)));
        if ((e & 0x80) != 0) {
          const int note = e & 0x7F;
          const int volume = file_.readByte();
          if (shown)
            print<"%02X %02X\t#%d: play note %d (%s), volume %d\n">(out_, note | 0x80, volume, ch, note,
                                                                  noteText(ch, note), volume);
        } else if (shown) {
          print<"%02X\t\t#%d: play note %d (%s)\n">(out_, e, ch, e, noteText(ch, e));
        }
        return;
      }
      case EventType::PitchWheel: {
        const int e = file_.readByte();
        if (shown) print<"%02X\t\t#%d: pitch wheel %+d\n">(out_, e, ch, e - 128);
        return;
      }
      case EventType::SystemEvent: {
        const int e = file_.readByte();
        if (shown) printSystemEvent(e, ch);
        return;
      }
      case EventType::Controller: {
        const int controller = file_.readByte();
        const int value = file_.readByte();
        if (controller == 0) currentInstrument(ch) = static_cast<std::uint8_t>(value);
        if (shown) printController(controller, value, ch);
        return;
      }
      case EventType::Unassigned5:
      case EventType::Unassigned7: {
        const int e = file_.readByte();
        if (shown) print<"%02X\t\t#%d: unknown command, parameter %d\n">(out_, e, ch, e);
        return;
      }
      case EventType::EndOfScore:
        print<"\t\t#%d: end of score\n">(out_, ch);
        return;
    }
  }

  void printSystemEvent(int e, int ch) {
    print<"%02X\t\t#%d: ">(out_, e, ch);
    switch (e) {
      case 10: print<"all sounds off\n">(out_); return;
      case 11: print<"all notes off\n">(out_); return;
      case 12: print<"mono\n">(out_); return;
      case 13: print<"poly\n">(out_); return;
      case 14: print<"reset all controllers\n">(out_); return;
      default: print<"system event %d\n">(out_, e); return;
    }
  }

  void printController(int c, int v, int ch) {
    print<"%02X %02X\t#%d: ">(out_, c, v, ch);
    switch (c) {
      case 0:
        if (ch == kPercussionChannel) {
          if (const auto drumSet = drumSetName(v))
            print<"set program %d (%s)\n">(out_, v, *drumSet);
          else
            print<"set program %d\n">(out_, v);
        } else {
          print<"set instrument %d (%s)\n">(out_, v, v >= 0 && v < 128 ? instrumentName(v) : "*Invalid*");
        }
        return;
      case 1: print<"select bank %d\n">(out_, v); return;
      case 2: print<"set modulation %d\n">(out_, v); return;
      case 3: print<"set volume %d\n">(out_, v); return;
      case 4: print<"set pan %+d\n">(out_, v - 64); return;
      case 5: print<"set expression %d\n">(out_, v); return;
      case 6: print<"set reverb depth %d\n">(out_, v); return;
      case 7: print<"set chorus depth %d\n">(out_, v); return;
      case 8: print<"set sustain pedal %d\n">(out_, v); return;
      case 9: print<"set soft pedal %d\n">(out_, v); return;
      default: print<"set control %d, %d\n">(out_, c, v); return;  // 10 and up (and the end-of-file value)
    }
  }

  // A byte past the end of the file (kEndOfFile, printed FFFF) is taken like
  // any other and ends the delay, so a cut-off delay still ends.
  void handleDelay() {
    if (state_.showAll) print<"%06lX:  ">(out_, file_.position());
    std::int32_t value = 0;
    int byte;
    do {
      byte = file_.readByte();
      if (state_.showAll) print<"%02X ">(out_, byte);
      value = appendDelayGroup(value, byte);
    } while (delayContinues(byte) && byte != kEndOfFile);

    if (!state_.showAll) {
      state_.pendingDelay = wrappingAdd32(state_.pendingDelay, value);
    } else if (options_.time.on) {
      print<"\t\tdelay: %ld  (%s)\n">(out_, value, playingTime(value));
    } else {
      print<"\t\tdelay: %ld\n">(out_, value);
    }
    state_.totalTicks = wrappingAdd32(state_.totalTicks, value);
    if (usage_) usage_->delay(value);
    state_.timePending = true;
  }

  ScoreFile& file_;
  const ListingOptions& options_;
  OutputBuffer& out_;
  UsageTables* usage_;
  ListingState state_;
};

}  // namespace

void listEvents(ScoreFile& file, const ScoreHeader& header, const ListingOptions& options, OutputBuffer& out,
                UsageTables* usage) {
  file.seek(header.scoreStart);
  EventLister(file, options, out, usage).run();
}

}  // namespace scorevue
