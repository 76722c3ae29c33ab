// The MIDI file's merged events as MUS events: times from the tempo map,
// channels, controllers, volumes and the instrument list, read once for the
// header and once more to write the events as they are made.
#include "midi/midi_to_mus.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <stdexcept>

#include "midi/midi_numbers.h"
#include "midi/smf_reader.h"
#include "midi/tick_clock.h"
#include "score/event_coding.h"
#include "score/music_facts.h"
#include "score/score_header.h"
#include "score/score_writer.h"

namespace scorevue {
namespace {

using namespace midi;

constexpr std::uint32_t kLargestRate = 65535;
constexpr std::uint64_t kLargestTime = 0x7FFFFFFF;  // ticks a delay can add up to
constexpr std::size_t kNamedControls = 10;

// The MUS channel of each MIDI channel: the MUS-to-MIDI map turned round.
constexpr std::array<std::uint8_t, 16> musChannels() {
  std::array<std::uint8_t, 16> of{};
  for (std::size_t mus = 0; mus < kChannelOf.size(); ++mus) of[kChannelOf[mus]] = static_cast<std::uint8_t>(mus);
  return of;
}
constexpr std::array<std::uint8_t, 16> kMusChannelOf = musChannels();

// The MUS controller (1-9) or system event (10-14) of each control
// change; 0 where MUS has none.
constexpr std::array<std::uint8_t, 128> musControls() {
  std::array<std::uint8_t, 128> of{};
  for (std::size_t c = 1; c < kControlOfController.size(); ++c)
    of[kControlOfController[c]] = static_cast<std::uint8_t>(c);
  for (std::size_t s = 0; s < kControlOfSystemEvent.size(); ++s)
    of[kControlOfSystemEvent[s]] = static_cast<std::uint8_t>(kFirstSystemEvent + static_cast<int>(s));
  return of;
}
constexpr std::array<std::uint8_t, 128> kMusControlOf = musControls();

// What a MIDI channel's registered parameters stand at: which one is
// chosen (none at first, and after a non-registered one is), and the
// pitch-bend range.
struct Registered {
  int high = 127;
  int low = 127;
  int rangeCents = kPitchWheelRangeCents;
  bool bendRangeChosen() const { return high == 0 && low == 0; }
};

// A channel that bends with a range MUS does not have, as first met.
struct OtherRange {
  int channel = 0;  // MIDI's
  int cents = 0;
};

struct Dropped {
  std::uint64_t controls = 0;
  std::vector<int> controlNumbers;  // in the order first met
  std::bitset<128> controlSeen;
  std::uint64_t pressures = 0;
  std::uint64_t sysex = 0;
  std::uint64_t metas = 0;
};

std::string counted(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The MUS events into the writer as they are made, each followed by the
// delay to the next; or, with no writer, their bytes counted alone. A
// delay only follows an event: silence at the start follows a centred
// pitch wheel on the first event's channel (the first channel where there
// is no event).
class EventStream {
 public:
  explicit EventStream(ScoreWriter* writer) : writer_(writer) {}
  void add(std::uint64_t tick, std::uint8_t ch, EventType type, int first = 0, int second = 0) {
    if (!started_ && tick > 0) neutral(ch);
    started_ = true;
    if (tick > last_) {
      delay(tick - last_);
      last_ = tick;
    }
    event(type, ch, first, second);
  }
  // The end of score, `end` ticks from the start.
  void finish(std::uint64_t end) {
    if (!started_ && end > 0) {
      neutral(0);
      started_ = true;
    }
    if (started_ && end > last_) delay(end - last_);
    event(EventType::EndOfScore, 0);
  }
  // The header's count: the highest channel used but percussion, and one.
  unsigned primaryChannels() const { return static_cast<unsigned>(highest_ + 1); }
  // The event bytes through the end of score.
  std::uint64_t length() const { return length_; }

 private:
  void neutral(std::uint8_t ch) { event(EventType::PitchWheel, ch, kPitchWheelCentre); }
  void event(EventType type, std::uint8_t ch, int first = 0, int second = 0) {
    if (writer_ != nullptr) writer_->event(type, ch, first, second);
    length_ += 1 + dataBytesOf(type, first & 0xFF);
    if (ch != kPercussionChannel && type != EventType::EndOfScore) highest_ = std::max(highest_, static_cast<int>(ch));
  }
  void delay(std::uint64_t ticks) {
    if (writer_ != nullptr) writer_->delay(ticks);
    length_ += delayLength(ticks);
  }
  ScoreWriter* writer_;
  bool started_ = false;
  std::uint64_t last_ = 0;
  int highest_ = -1;
  std::uint64_t length_ = 0;
};

class Converter {
 public:
  explicit Converter(EventStream& out) : out_(out) {}
  void channel(std::uint64_t tick, const SmfEvent& e) {
    const std::uint8_t ch = kMusChannelOf[e.status & 0x0Fu];
    const int kind = e.status & 0xF0;
    if (kind == kNoteOn && e.second != 0) {
      int& last = velocity_[ch];
      const bool withVolume = last != e.second;
      last = e.second;
      instruments_.set(ch == kPercussionChannel ? static_cast<std::size_t>(percussionKey(e.first)) : program_[ch]);
      if (withVolume)
        out_.add(tick, ch, EventType::PlayNote, e.first | 0x80, e.second);
      else
        out_.add(tick, ch, EventType::PlayNote, e.first);
    } else if (kind == kNoteOn || kind == kNoteOff) {
      out_.add(tick, ch, EventType::ReleaseNote, e.first);
    } else if (kind == kProgramChange) {
      program_[ch] = e.first;
      out_.add(tick, ch, EventType::Controller, kInstrumentController, e.first);
    } else if (kind == kPitchBend) {
      const int bend = e.first | e.second << 7;
      noteRange(e.status & 0x0Fu, bend);
      out_.add(tick, ch, EventType::PitchWheel, bend / kWheelScale);
    } else if (kind == kControlChange) {
      registered(e.status & 0x0Fu, e.first, e.second);
      const std::uint8_t to = kMusControlOf[e.first];
      if (to == 0) {
        ++dropped_.controls;
        if (!dropped_.controlSeen[e.first]) dropped_.controlNumbers.push_back(e.first);
        dropped_.controlSeen.set(e.first);
      } else if (isSystemEvent(to)) {
        out_.add(tick, ch, EventType::SystemEvent, to);
      } else {
        out_.add(tick, ch, EventType::Controller, to, e.second);
      }
    } else if (kind == kKeyPressure || kind == kChannelPressure) {
      ++dropped_.pressures;
    }
  }
  Dropped& dropped() { return dropped_; }
  std::vector<OtherRange>& otherRanges() { return otherRanges_; }
  const std::bitset<256>& instruments() const { return instruments_; }

 private:
  // The registered-parameter control changes: MUS has none, but the
  // pitch-bend range they set changes what a bend means.
  void registered(unsigned channel, int control, int value) {
    Registered& r = registered_[channel];
    if (control == kRegisteredHigh) r.high = value;
    if (control == kRegisteredLow) r.low = value;
    if (control == kNonRegisteredHigh || control == kNonRegisteredLow) r.high = r.low = 127;
    if (!r.bendRangeChosen()) return;
    if (control == kDataEntry) r.rangeCents = value * kCentsPerSemitone + r.rangeCents % kCentsPerSemitone;
    if (control == kDataEntryLow)
      r.rangeCents = r.rangeCents / kCentsPerSemitone * kCentsPerSemitone + std::min(value, kCentsPerSemitone - 1);
  }
  // A bend off the centre with a range other than the wheel's is heard
  // otherwise than written: each channel and range once.
  void noteRange(unsigned channel, int bend) {
    const int cents = registered_[channel].rangeCents;
    if (bend == kBendCentre || cents == kPitchWheelRangeCents) return;
    for (const OtherRange& met : otherRanges_)
      if (met.channel == static_cast<int>(channel) && met.cents == cents) return;
    otherRanges_.push_back({static_cast<int>(channel), cents});
  }

  std::array<Registered, 16> registered_{};
  std::vector<OtherRange> otherRanges_;
  EventStream& out_;
  std::array<int, 16> velocity_ = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<std::uint8_t, 16> program_{};
  std::bitset<256> instruments_;
  Dropped dropped_;
};

// What one reading of the merged events found.
struct Reading {
  std::string error;  // not empty: the score cannot be written
  std::bitset<256> instruments;
  unsigned primaryChannels = 0;
  std::uint64_t length = 0;  // of the event bytes
  Dropped dropped;
  std::vector<OtherRange> otherRanges;
};

// Reads the merged events from the start, writing each MUS event made into
// `writer` (which streams already) up to and with the end of score, or
// only counting their bytes where there is none.
Reading readEvents(SmfReader& reader, std::uint32_t rate, ScoreWriter* writer) {
  const std::uint16_t division = reader.score().division;
  TickClock clock(division, rate);
  EventStream stream(writer);
  Converter converter(stream);
  Reading reading;
  std::uint64_t end = 0;
  SmfEvent read;
  while (reader.next(read)) {
    const std::uint64_t tick = clock.at(read.tick);
    if (tick > kLargestTime) {
      // Read to the end all the same: an error of the file's comes first.
      while (reader.next(read)) {
      }
      reading.error = "the score would last longer than 2147483647 ticks";
      return reading;
    }
    end = std::max(end, tick);
    switch (read.kind) {
      case SmfKind::Channel: converter.channel(tick, read); break;
      case SmfKind::Tempo: clock.setTempo(read.tick, read.tempo); break;
      case SmfKind::Meta: ++converter.dropped().metas; break;
      case SmfKind::Sysex: ++converter.dropped().sysex; break;
      case SmfKind::EndOfTrack: break;
    }
  }
  stream.finish(end);
  reading.instruments = converter.instruments();
  reading.primaryChannels = stream.primaryChannels();
  reading.length = stream.length();
  reading.dropped = std::move(converter.dropped());
  reading.otherRanges = std::move(converter.otherRanges());
  return reading;
}

void droppedNotes(const Dropped& d, std::vector<std::string>& notes) {
  if (d.controls != 0) {
    std::string list = d.controlNumbers.size() == 1 ? "(control " : "(controls ";
    const std::size_t named = std::min(d.controlNumbers.size(), kNamedControls);
    for (std::size_t i = 0; i < named; ++i) {
      if (i > 0) list += (i + 1 == named && named == d.controlNumbers.size()) ? " and " : ", ";
      list += std::to_string(d.controlNumbers[i]);
    }
    if (named < d.controlNumbers.size()) list += " and " + std::to_string(d.controlNumbers.size() - named) + " more";
    notes.push_back(
        counted(d.controls, "control change MUS does not have was", "control changes MUS does not have were") +
        " dropped " + list + ")");
  }
  if (d.pressures != 0)
    notes.push_back(counted(d.pressures, "aftertouch event was", "aftertouch events were") + " dropped");
  if (d.sysex != 0)
    notes.push_back(counted(d.sysex, "system-exclusive event was", "system-exclusive events were") + " dropped");
  if (d.metas != 0) notes.push_back(counted(d.metas, "meta event was", "meta events were") + " dropped");
}

// "12 semitones", "1 semitone 50 cents".
std::string rangeText(int cents) {
  const int semitones = cents / kCentsPerSemitone;
  std::string text = std::to_string(semitones);
  text.append(semitones == 1 ? " semitone" : " semitones");
  if (cents % kCentsPerSemitone != 0) {
    text.append(" ");
    text.append(std::to_string(cents % kCentsPerSemitone));
    text.append(" cents");
  }
  return text;
}

void rangeNotes(const std::vector<OtherRange>& ranges, std::vector<std::string>& notes) {
  for (const OtherRange& r : ranges)
    notes.push_back("MIDI channel " + std::to_string(r.channel) + " bends with a pitch-bend range of " +
                    rangeText(r.cents) + " (RPN 0); MUS bends " + rangeText(kPitchWheelRangeCents) +
                    " at most, so its bends play " + (r.cents > kPitchWheelRangeCents ? "narrower" : "wider") +
                    " than written");
}

}  // namespace

struct MusConverter::Plan {
  explicit Plan(const SmfBytes& midi) : reader(midi, TrackChecks::WhileReading) {}
  SmfReader reader;
  std::uint32_t rate = 0;
  std::bitset<256> instruments;
  unsigned primaryChannels = 0;
  std::uint64_t scoreLength = 0;
};

MusConverter::~MusConverter() = default;

MusConverter::MusConverter(const SmfBytes& midi, const MusSettings& settings) {
  if (settings.ticksPerSecond < 1 || settings.ticksPerSecond > kLargestRate) {
    conversion_.error = "the tick rate " + std::to_string(settings.ticksPerSecond) + " is not 1 to 65535";
    return;
  }
  auto plan = std::make_unique<Plan>(midi);
  const SmfScore& smf = plan->reader.score();
  if (!smf.error.empty()) {
    conversion_.error = smf.error;
    return;
  }
  Reading reading = readEvents(plan->reader, settings.ticksPerSecond, nullptr);
  // The tracks were checked as they were read.
  if (!smf.error.empty()) {
    conversion_.error = smf.error;
    return;
  }
  if (!reading.error.empty()) {
    conversion_.error = std::move(reading.error);
    return;
  }
  MusConversion& conversion = conversion_;
  conversion.midiFormat = smf.format;
  std::vector<std::string>& notes = conversion.notes;
  const auto addKind = [&](MusNoteKind kind) { conversion.kinds.resize(notes.size(), kind); };
  notes = smf.damage;
  addKind(MusNoteKind::Damage);
  rangeNotes(reading.otherRanges, notes);
  addKind(MusNoteKind::Heard);
  notes.insert(notes.end(), smf.notes.begin(), smf.notes.end());
  droppedNotes(reading.dropped, notes);
  addKind(MusNoteKind::Dropped);
  const std::uint64_t length = reading.length;
  if (length > kLargestHeaderField) {
    const std::string over = "the score's event data is " + std::to_string(length) + " bytes, " +
                             std::to_string(length - kLargestHeaderField) +
                             " more than the 65535 a MUS header can give";
    if (!settings.allowLong) {
      conversion = MusConversion{};
      conversion.error = over;
      return;
    }
    notes.push_back(over + ": its length is written as 65535");
    addKind(MusNoteKind::Dropped);
  }
  plan->rate = settings.ticksPerSecond;
  plan->instruments = reading.instruments;
  plan->primaryChannels = reading.primaryChannels;
  plan->scoreLength = length;
  size_ = kHeaderSize + 2 * reading.instruments.count() + length;
  conversion.eventBytes = length;
  conversion.converted = true;
  plan_ = std::move(plan);
}

bool MusConverter::write(ScoreSink& out) {
  if (!plan_) return true;
  ScoreWriter writer;
  writer.channels(plan_->primaryChannels, 0);
  for (std::size_t k = 0; k < plan_->instruments.size(); ++k)
    if (plan_->instruments[k]) writer.listInstrument(static_cast<int>(k));
  ScoreHeader header = writer.header();
  header.scoreLength = static_cast<std::uint16_t>(std::min(plan_->scoreLength, kLargestHeaderField));
  writer.streamTo(header, out);
  plan_->reader.rewind();
  readEvents(plan_->reader, plan_->rate, &writer);
  writer.finish();
  if (writer.scoreLength() != plan_->scoreLength && !plan_->reader.readFailed())
    throw std::logic_error("a MIDI file's second reading made another score than its first");
  return !plan_->reader.readFailed();
}

MusConversion convertToMus(std::span<const std::uint8_t> midi, const MusSettings& settings,
                           std::vector<std::uint8_t>& mus) {
  mus.clear();
  MusConverter converter(midi, settings);
  if (!converter.conversion().converted) return converter.conversion();
  mus.reserve(static_cast<std::size_t>(converter.size()));
  AppendingSink sink(mus);
  converter.write(sink);
  return converter.conversion();
}

}  // namespace scorevue
