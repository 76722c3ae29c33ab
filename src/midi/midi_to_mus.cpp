// The MIDI file's merged events as MUS events: times from the tempo map,
// channels, controllers, volumes and the instrument list, read once for the
// header and once more to write the events as they are made.
#include "midi/midi_to_mus.h"

#include <array>
#include <bitset>
#include <stdexcept>

#include "midi/midi_numbers.h"
#include "midi/smf_reader.h"
#include "score/event_coding.h"
#include "score/music_facts.h"
#include "score/score_header.h"
#include "score/score_writer.h"

namespace scorevue {
namespace {

using namespace midi;
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint32_t kLargestRate = 65535;
constexpr std::uint64_t kLargestTime = 0x7FFFFFFF;  // ticks a delay can add up to
constexpr std::uint64_t kMicroseconds = 1000000;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kKeyPressure = 0xA0;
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

// A MIDI tick's exact time in score ticks, rounded once from the exact
// total: the sum of ticks x tempo over the division and a million.
class MidiTicksToScoreTicks {
 public:
  MidiTicksToScoreTicks(std::uint16_t division, std::uint32_t rate) : rate_(rate) {
    setDenominator(division);
    twoDen_ = 2 * static_cast<std::uint64_t>(den_);
    inverse_ = 1.0 / static_cast<double>(twoDen_);
  }
  void setTempo(std::uint64_t tick, std::uint32_t tempo) {
    if (tick != last_) answered_ = false;
    advance(tick);
    tempo_ = tempo;
  }
  // Most events share their time with the one before: the last answer is
  // kept while the clock stays at its tick (a tempo set there changes only
  // the ticks after it).
  std::uint64_t at(std::uint64_t tick) {
    if (answered_ && tick == last_) return answer_;
    advance(tick);
    const Wide num = total_ * rate_ * scale_;
    // In 64 bits where the numbers fit, as they do but in very long scores.
    const Wide rounded = (num >> kEstimated) == 0
                             ? Wide{quotient(2 * static_cast<std::uint64_t>(num) + static_cast<std::uint64_t>(den_))}
                             : (2 * num + den_) / (2 * den_);
    answer_ = rounded > kLargestTime ? kLargestTime + 1 : static_cast<std::uint64_t>(rounded);
    answered_ = true;
    return answer_;
  }

 private:
  // Numerators below 2^51 (so 2 x num + den_ below 2^53, den_ being below
  // 2^37) have their quotient from a double's estimate, within one or two.
  static constexpr int kEstimated = 51;

  // The denominator, whatever the division's kind: ticks a quarter note
  // (with the tempo in microseconds), or SMPTE frames and ticks a frame.
  void setDenominator(std::uint16_t division) {
    if ((division & 0x8000) == 0) {
      den_ = static_cast<Wide>(division) * kMicroseconds;
      return;
    }
    smpte_ = true;
    const int fps = 256 - (division >> 8);
    const unsigned perFrame = division & 0xFFu;
    // 29 frames a second is 29.97, 30000 / 1001.
    if (fps == 29) {
      den_ = static_cast<Wide>(30000) * perFrame;
      scale_ = 1001;
    } else {
      den_ = static_cast<Wide>(fps) * perFrame;
    }
  }
  // n / (2 x den_), rounded down, for n below 2^53: the double's estimate
  // put right, with no division.
  std::uint64_t quotient(std::uint64_t n) const {
    std::uint64_t q = static_cast<std::uint64_t>(static_cast<double>(n) * inverse_);
    while (q * twoDen_ > n) --q;
    while (n - q * twoDen_ >= twoDen_) ++q;
    return q;
  }
  void advance(std::uint64_t tick) {
    total_ += static_cast<Wide>(tick - last_) * (smpte_ ? 1u : tempo_);
    last_ = tick;
  }
  Wide rate_;
  Wide den_ = 1;
  std::uint64_t twoDen_ = 2;
  double inverse_ = 0.5;
  Wide scale_ = 1;
  bool smpte_ = false;
  std::uint32_t tempo_ = kPreferredTempo;
  std::uint64_t last_ = 0;
  Wide total_ = 0;
  bool answered_ = false;
  std::uint64_t answer_ = 0;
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
      out_.add(tick, ch, EventType::PitchWheel, bend / kWheelScale);
    } else if (kind == kControlChange) {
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
  const std::bitset<256>& instruments() const { return instruments_; }

 private:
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
};

// Reads the merged events from the start, writing each MUS event made into
// `writer` (which streams already) up to and with the end of score, or
// only counting their bytes where there is none.
Reading readEvents(SmfReader& reader, std::uint32_t rate, ScoreWriter* writer) {
  const std::uint16_t division = reader.score().division;
  MidiTicksToScoreTicks clock(division, rate);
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
      case SmfKind::Tempo:
        if ((division & 0x8000) == 0) clock.setTempo(read.tick, read.tempo);
        break;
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
  const std::uint64_t length = reading.length;
  std::vector<std::string> notes = smf.notes;
  droppedNotes(reading.dropped, notes);
  if (length > kLargestHeaderField) {
    const std::string over = "the score's event data is " + std::to_string(length) + " bytes, " +
                             std::to_string(length - kLargestHeaderField) +
                             " more than the 65535 a MUS header can give";
    if (!settings.allowLong) {
      conversion_.error = over;
      return;
    }
    notes.push_back(over + ": its length is written as 65535");
  }
  plan->rate = settings.ticksPerSecond;
  plan->instruments = reading.instruments;
  plan->primaryChannels = reading.primaryChannels;
  plan->scoreLength = length;
  size_ = kHeaderSize + 2 * reading.instruments.count() + length;
  conversion_.notes = std::move(notes);
  conversion_.converted = true;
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
