// The MIDI file's merged events as MUS events: times from the tempo map,
// channels, controllers, volumes and the instrument list, then the header.
#include "midi/midi_to_mus.h"

#include <algorithm>
#include <array>
#include <bitset>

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

struct MusEvent {
  std::uint64_t tick = 0;
  std::array<std::uint8_t, 3> bytes{};  // the event byte and the data, as many as its type takes
};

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

class Converter {
 public:
  void channel(std::uint64_t tick, const SmfEvent& e) {
    const std::uint8_t ch = kMusChannelOf[e.status & 0x0Fu];
    const int kind = e.status & 0xF0;
    if (kind == kNoteOn && e.second != 0) {
      int& last = velocity_[ch];
      const bool withVolume = last != e.second;
      last = e.second;
      instruments_.set(ch == kPercussionChannel ? static_cast<std::size_t>(percussionKey(e.first)) : program_[ch]);
      if (withVolume)
        add(tick, ch, EventType::PlayNote, {static_cast<std::uint8_t>(e.first | 0x80), e.second});
      else
        add(tick, ch, EventType::PlayNote, {e.first});
    } else if (kind == kNoteOn || kind == kNoteOff) {
      add(tick, ch, EventType::ReleaseNote, {e.first});
    } else if (kind == kProgramChange) {
      program_[ch] = e.first;
      add(tick, ch, EventType::Controller, {static_cast<std::uint8_t>(kInstrumentController), e.first});
    } else if (kind == kPitchBend) {
      const int bend = e.first | e.second << 7;
      noteRange(e.status & 0x0Fu, bend);
      add(tick, ch, EventType::PitchWheel, {static_cast<std::uint8_t>(bend / kWheelScale)});
    } else if (kind == kControlChange) {
      registered(e.status & 0x0Fu, e.first, e.second);
      const std::uint8_t to = kMusControlOf[e.first];
      if (to == 0) {
        ++dropped_.controls;
        if (!dropped_.controlSeen[e.first]) dropped_.controlNumbers.push_back(e.first);
        dropped_.controlSeen.set(e.first);
      } else if (isSystemEvent(to)) {
        add(tick, ch, EventType::SystemEvent, {to});
      } else {
        add(tick, ch, EventType::Controller, {to, e.second});
      }
    } else if (kind == kKeyPressure || kind == kChannelPressure) {
      ++dropped_.pressures;
    }
  }
  Dropped& dropped() { return dropped_; }
  const std::vector<OtherRange>& otherRanges() const { return otherRanges_; }
  std::vector<MusEvent>& events() { return events_; }
  const std::bitset<256>& instruments() const { return instruments_; }
  int primaryChannels() const {
    int highest = -1;
    for (const MusEvent& e : events_)
      if ((e.bytes[0] & 0x0F) != kPercussionChannel) highest = std::max(highest, e.bytes[0] & 0x0F);
    return highest + 1;
  }

 private:
  void add(std::uint64_t tick, std::uint8_t ch, EventType type, std::initializer_list<std::uint8_t> data) {
    MusEvent e;
    e.tick = tick;
    e.bytes[0] = static_cast<std::uint8_t>(static_cast<int>(type) << 4 | ch);
    std::size_t at = 1;
    for (std::uint8_t d : data) e.bytes[at++] = d;
    events_.push_back(e);
  }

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
  std::array<int, 16> velocity_ = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<std::uint8_t, 16> program_{};
  std::bitset<256> instruments_;
  std::vector<MusEvent> events_;
  Dropped dropped_;
};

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

MusConversion failed(std::string error) {
  MusConversion conversion;
  conversion.error = std::move(error);
  return conversion;
}

}  // namespace

MusConversion convertToMus(std::span<const std::uint8_t> midi, const MusSettings& settings,
                           std::vector<std::uint8_t>& mus) {
  mus.clear();
  if (settings.ticksPerSecond < 1 || settings.ticksPerSecond > kLargestRate)
    return failed("the tick rate " + std::to_string(settings.ticksPerSecond) + " is not 1 to 65535");
  SmfReader reader(midi);
  const SmfScore& smf = reader.score();
  if (!smf.error.empty()) return failed(smf.error);

  TickClock clock(smf.division, settings.ticksPerSecond);
  Converter converter;
  std::uint64_t end = 0;
  SmfEvent read;
  while (reader.next(read)) {
    const std::uint64_t tick = clock.at(read.tick);
    if (tick > kLargestTime) return failed("the score would last longer than 2147483647 ticks");
    end = std::max(end, tick);
    switch (read.kind) {
      case SmfKind::Channel: converter.channel(tick, read); break;
      case SmfKind::Tempo: clock.setTempo(read.tick, read.tempo); break;
      case SmfKind::Meta: ++converter.dropped().metas; break;
      case SmfKind::Sysex: ++converter.dropped().sysex; break;
      case SmfKind::EndOfTrack: break;
    }
  }
  std::vector<MusEvent>& events = converter.events();
  // A delay only follows an event: silence at the start follows a centred
  // pitch wheel on the first channel used.
  if (events.empty() ? end > 0 : events.front().tick > 0) {
    MusEvent neutral;
    neutral.bytes = {static_cast<std::uint8_t>(static_cast<int>(EventType::PitchWheel) << 4 |
                                               (events.empty() ? 0 : events.front().bytes[0] & 0x0F)),
                     static_cast<std::uint8_t>(kPitchWheelCentre), 0};
    events.insert(events.begin(), neutral);
  }

  ScoreWriter writer;
  writer.channels(static_cast<unsigned>(converter.primaryChannels()), 0);
  for (std::size_t k = 0; k < converter.instruments().size(); ++k)
    if (converter.instruments()[k]) writer.listInstrument(static_cast<int>(k));
  for (std::size_t i = 0; i < events.size(); ++i) {
    const MusEvent& e = events[i];
    writer.event(splitEventByte(e.bytes[0]).type, e.bytes[0] & 0x0F, e.bytes[1], e.bytes[2]);
    const std::uint64_t next = i + 1 < events.size() ? events[i + 1].tick : end;
    if (next > e.tick) writer.delay(next - e.tick);
  }
  writer.endOfScore();

  MusConversion conversion;
  conversion.midiFormat = smf.format;
  std::vector<std::string>& notes = conversion.notes;
  const auto addKind = [&](MusNoteKind kind) { conversion.kinds.resize(notes.size(), kind); };
  notes = smf.damage;
  addKind(MusNoteKind::Damage);
  rangeNotes(converter.otherRanges(), notes);
  addKind(MusNoteKind::Heard);
  notes.insert(notes.end(), smf.notes.begin(), smf.notes.end());
  droppedNotes(converter.dropped(), notes);
  addKind(MusNoteKind::Dropped);
  const std::uint64_t length = writer.scoreLength();
  conversion.eventBytes = length;
  if (length > kLargestHeaderField) {
    const std::string over = "the score's event data is " + std::to_string(length) + " bytes, " +
                             std::to_string(length - kLargestHeaderField) +
                             " more than the 65535 a MUS header can give";
    if (!settings.allowLong) return failed(over);
    conversion.notes.push_back(over + ": its length is written as 65535");
    addKind(MusNoteKind::Dropped);
  }
  mus = writer.bytes();
  conversion.converted = true;
  return conversion;
}

}  // namespace scorevue
