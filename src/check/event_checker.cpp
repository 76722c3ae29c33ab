// The event checker's rarer checks, and turning its counts into findings.
#include "check/event_checker.h"

#include <numeric>

#include "check/check_messages.h"
#include "score/music_facts.h"

namespace scorevue {
namespace {

template <std::size_t N>
void addFindings(std::vector<Finding>& findings, Check check, const Counts<N>& counts, std::size_t from, std::size_t to,
                 auto values) {
  for (std::size_t at = from; at < to; ++at)
    if (counts.count(at) != 0) findings.push_back({check, true, counts.first(at), counts.count(at), values(at)});
}

using Values = std::array<std::uint64_t, 3>;

}  // namespace

EventChecker::EventChecker() : rare_(std::make_unique<std::uint32_t[]>(std::max(kBatch, BatchPipeline::kBatch))) {
  reset(std::nullopt);
}
EventChecker::~EventChecker() = default;

void EventChecker::reset(std::optional<unsigned> voices, bool helper) {
  voiceLimit_ = voices.value_or(~0u);
  helper_.reset();
  batch_ = ownBatch_.data();
  capacity_ = kBatch;
  if (helper) {
    helper_ = std::make_unique<BatchPipeline>(
        [this](const Compact* events, std::size_t count) { checkEvents(events, count); });
    batch_ = helper_->firstBuffer();
    capacity_ = BatchPipeline::kBatch;
  }
  batched_ = 0;
  events_ = ticks_ = 0;
  voices_ = peakVoices_ = overLimit_ = 0;
  lastPlay_ = 0;
  end_ = {};
  channelPlays_.fill(0);
  slots_.fill({});
  instrumentPlays_.fill(0);
  percussionRange_.clear();
  unknownControllers_.clear();
  valuesAbove127_.clear();
  systemEvents_.clear();
  unassigned_.clear();
  polyphony_ = {};
}

namespace {

// By event byte: what kind of event it is, for the checks.
constexpr unsigned kPlay = 1, kRelease = 2, kFurther = 4, kController = 8, kSystem = 16, kPercussionPlay = 32;
constexpr std::array<std::uint8_t, 256> kShapes = [] {
  std::array<std::uint8_t, 256> shapes{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned type = (byte >> 4) & 7;
    unsigned shape = type == 1 ? kPlay : type == 0 ? kRelease : type == 4 ? kController : type == 3 ? kSystem : 0;
    if (type >= 5) shape |= kFurther;  // unassigned, or the end of score
    if (type == 1 && (byte & 15) == kPercussionChannel) shape |= kPercussionPlay;
    shapes[byte] = static_cast<std::uint8_t>(shape);
  }
  return shapes;
}();

// By event byte: where the event's note slot is, as the slot of its first
// data byte from a base. A play's note is the byte's low seven bits, a
// release's the whole byte; any other event has a slot of its own, apart
// from the notes, which nothing reads. Also whether the byte plays a
// percussion note, whose instrument is the note plus 100.
struct SlotShape {
  std::uint8_t noteMask;
  std::uint8_t percussion;  // 0xFF for a percussion play, else 0
  std::uint16_t base;
};
constexpr std::array<SlotShape, 256> kSlotShapes = [] {
  std::array<SlotShape, 256> shapes{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned type = (byte >> 4) & 7;
    const unsigned channel = byte & 15;
    const bool note = type == 0 || type == 1;
    shapes[byte] = {static_cast<std::uint8_t>(type == 1 ? kPlayedNoteBits : 0xFF),
                    static_cast<std::uint8_t>(type == 1 && channel == kPercussionChannel ? 0xFF : 0),
                    static_cast<std::uint16_t>(note ? channel * 256 : 16 * 256)};
  }
  return shapes;
}();

// The instrument a play counts for: the channel's, or for a percussion note
// the note plus 100.
std::size_t instrumentKey(const SlotShape& shape, unsigned instrument, unsigned note) {
  return instrument ^ ((instrument ^ static_cast<unsigned>(percussionKey(static_cast<int>(note)))) & shape.percussion);
}

// By first data byte: for which kinds of event it is a value to check
// further. Controller numbers of 10 or more, system events outside 10 to
// 14, percussion notes outside 35 to 81; the unassigned types always.
constexpr std::array<std::uint8_t, 256> kOddFirsts = [] {
  std::array<std::uint8_t, 256> odd{};
  for (unsigned first = 0; first < 256; ++first) {
    unsigned bits = kFurther;
    const int value = static_cast<int>(first);
    if (!isController(value)) bits |= kController;
    if (!isSystemEvent(value)) bits |= kSystem;
    if (!hasPercussionSound(playedNote(value))) bits |= kPercussionPlay;
    odd[first] = static_cast<std::uint8_t>(bits);
  }
  return odd;
}();

// What a rare entry says of its event, beside the event's place in the batch.
constexpr unsigned kFirstReplay = 1, kFirstSilentRelease = 2, kFirstPlay = 4, kCheckFurther = 8, kRareMask = 15;
static_assert(sizeof(CheckedEvent) > kRareMask);

// `a` where `condition` is 1, else `b`: by masks, where a compiler would
// make a branch of a plain conditional.
template <class T>
T choose(unsigned condition, T a, T b) {
  const T mask = T{0} - static_cast<T>(condition);
  return (a & mask) | (b & ~mask);
}

}  // namespace

void EventChecker::handOver() {
  if (helper_)
    batch_ = helper_->handOver(batched_);
  else
    checkEvents(batch_, batched_);
  batched_ = 0;
}

void EventChecker::settle() {
  handOver();
  if (helper_) helper_->drain();
}

// The event types come in no order a branch could predict, and in a damaged
// score neither do replays and releases of silent notes; so plays and
// releases are followed without a branch on the data: every event reads and
// writes the slot of its channel and data byte, and counts a replay, a
// silent release and a play by adding 0 or 1. The first of each thing
// counted, and an event that holds a value the format does not define, are
// noted in a list (its end moves on by 0 or 1), which is checked after the
// loop.
void EventChecker::checkEvents(const Compact* events, std::size_t count) {
  if (voiceLimit_ == ~0u)
    followEvents<false>(events, count);
  else
    followEvents<true>(events, count);
}

template <bool kVoiceLimit>
void EventChecker::followEvents(const Compact* events, std::size_t count) {
  // The running figures, in registers for the loop; what needs no register
  // (how many plays, on which channels) is counted in the tables.
  std::uint64_t ticks = ticks_;
  std::uint64_t lastPlay = lastPlay_;
  unsigned voices = voices_;
  unsigned peak = peakVoices_;
  unsigned over = overLimit_;
  std::uint32_t* rare = rare_.get();
  // The loop runs over byte offsets into the batch, which leave the low
  // bits of a rare entry free for its flags.
  const auto* const base = reinterpret_cast<const unsigned char*>(events);
  const std::size_t end = count * sizeof(Compact);
  for (std::size_t at = 0; at < end; at += sizeof(Compact)) {
    const Compact& e = *reinterpret_cast<const Compact*>(base + at);
    ticks += e.delay;
    const unsigned shape = kShapes[e.byte];
    const unsigned channel = e.byte & 15u;
    const unsigned first = e.first;
    const unsigned isPlay = shape & kPlay;
    const unsigned isRelease = (shape & kRelease) >> 1;
    const SlotShape& slotShape = kSlotShapes[e.byte];
    const unsigned note = first & slotShape.noteMask;
    NoteSlot& slot = slots_[slotShape.base + note];
    const unsigned was = slot.sounding;
    const unsigned replay = isPlay & was;
    const unsigned silent = isRelease & (was ^ 1u);
    slot.sounding = isPlay;
    voices += (isPlay ^ replay) - (isRelease & was);
    slot.playedAt = e.offset;
    const std::uint64_t replays = slot.replays;
    const std::uint64_t silentReleases = slot.silentReleases;
    slot.replays = replays + replay;
    slot.silentReleases = silentReleases + silent;
    const std::size_t key = instrumentKey(slotShape, e.instrument, note);
    const std::uint64_t keyPlays = instrumentPlays_[key];
    instrumentPlays_[key] = keyPlays + isPlay;
    channelPlays_[channel] += isPlay;
    // Only a second data byte (a controller value, a play volume) may be over 127.
    const unsigned further = unsigned{(kOddFirsts[first] & shape) != 0} | (unsigned{e.second} >> 7);
    // The event's rare things, kept for after the loop.
    const unsigned flags = (replay & unsigned{replays == 0}) | (silent & unsigned{silentReleases == 0}) << 1 |
                           (isPlay & unsigned{keyPlays == 0}) << 2 | further << 3;
    *rare = static_cast<std::uint32_t>(at | flags);
    rare += flags != 0 ? 1 : 0;
    // Time passes: the notes sounding now sound a while.
    const unsigned passes = unsigned{e.delay != 0};
    peak = std::max(peak, voices & (0u - passes));
    if constexpr (kVoiceLimit) {
      lastPlay = choose<std::uint64_t>(isPlay, e.offset, lastPlay);
      if ((passes & unsigned{voices > voiceLimit_}) != 0) {
        // Counted once each time the limit is passed, at the last play.
        if (over == 0) polyphony_.add(0, lastPlay);
        polyphony_.value[0] = std::max(polyphony_.value[0], static_cast<int>(voices));
        over = 1;
      } else {
        over &= passes ^ 1u;
      }
    }
  }
  overLimit_ = over;
  events_ += count;
  ticks_ = ticks;
  lastPlay_ = lastPlay;
  voices_ = voices;
  peakVoices_ = peak;
  for (const std::uint32_t* r = rare_.get(); r != rare; ++r)
    checkRare(*reinterpret_cast<const Compact*>(base + (*r & ~kRareMask)), *r & kRareMask);
}

void EventChecker::checkRare(const Compact& e, unsigned flags) {
  const SlotShape& shape = kSlotShapes[e.byte];
  const unsigned note = e.first & shape.noteMask;
  const std::size_t slot = shape.base + note;  // a note slot: only plays and releases have firsts
  if ((flags & kFirstReplay) != 0) firstReplay_[slot] = e.offset;
  if ((flags & kFirstSilentRelease) != 0) firstSilentRelease_[slot] = e.offset;
  if ((flags & kFirstPlay) != 0) firstPlay_[instrumentKey(shape, e.instrument, note)] = e.offset;
  if ((flags & kCheckFurther) != 0) checkFurther(e);
}

void EventChecker::checkAlone(const ScoreEvent& e) {
  settle();  // the events before it first
  if (e.dataCutOff()) {
    ++events_;
    if (!end_.cutOff) end_ = {false, 0, 0, true, e.offset, false, e.byte};
    return;  // the end of the file: no delay follows
  }
  const Compact alone = {e.offset,
                         static_cast<std::uint32_t>(e.delay.value),
                         static_cast<std::uint8_t>(e.byte),
                         static_cast<std::uint8_t>(e.first),
                         static_cast<std::uint8_t>(e.second),
                         e.instrument};
  checkEvents(&alone, 1);
  if (e.delay.cutOff && !end_.cutOff) {
    end_.cutOff = true;
    end_.cutAt = e.delay.offset;
    end_.cutDelay = true;
  }
  if (e.type() == EventType::EndOfScore) {
    end_.endOfScore = true;
    end_.endByte = e.offset;
    end_.after = e.offset + 1 + e.delay.length;
  }
}

void EventChecker::checkFurther(const Compact& e) {
  const std::size_t first = e.first;
  switch (static_cast<EventType>((e.byte >> 4) & 7)) {
    case EventType::PlayNote:
      if (playHasVolume(e.first) && e.second > 127) valuesAbove127_.add(kKeys, e.offset, e.second);
      if ((e.byte & 15) == kPercussionChannel && !hasPercussionSound(playedNote(e.first)))
        percussionRange_.add(static_cast<std::size_t>(playedNote(e.first)), e.offset);
      break;
    case EventType::SystemEvent: systemEvents_.add(first, e.offset); break;
    case EventType::Controller:
      if (!isController(e.first)) unknownControllers_.add(first, e.offset);
      if (e.second > 127) valuesAbove127_.add(first, e.offset, e.second);
      break;
    case EventType::Unassigned5: unassigned_.add(0, e.offset); break;
    case EventType::Unassigned7: unassigned_.add(1, e.offset); break;
    default: break;  // the end of score is met by checkAlone
  }
}

void EventChecker::finish(ScoreReport& report) {
  settle();
  helper_.reset();
  // The notes still sounding at the end sound on.
  peakVoices_ = std::max(peakVoices_, voices_);
  if (voices_ > voiceLimit_) overTheLimit();
  report.events = events_;
  report.notes = std::accumulate(channelPlays_.begin(), channelPlays_.end(), std::uint64_t{0});
  report.peakVoices = peakVoices_;
  report.ticks = ticks_;

  std::vector<Finding>& findings = report.findings;
  const std::uint64_t end = end_.endOfScore ? finding::kEndOfScore : finding::kEndOfTheFile;
  // By channel and note byte; the findings are sorted later.
  for (std::size_t at = 0; at < kNoteSlots; ++at) {
    const NoteSlot& slot = slots_[at];
    const std::uint64_t channel = at / 256, note = at % 256;
    if (slot.sounding != 0) findings.push_back({Check::HangingNote, true, slot.playedAt, 1, {channel, note, end}});
    if (slot.replays != 0)
      findings.push_back({Check::ReplayedNote, true, firstReplay_[at], slot.replays, {channel, note}});
    if (slot.silentReleases != 0)
      findings.push_back(
          {Check::ReleaseNotSounding, true, firstSilentRelease_[at], slot.silentReleases, {channel, note}});
  }
  addFindings(findings, Check::PercussionRange, percussionRange_, 0, 128, [](std::size_t at) { return Values{at}; });
  addFindings(findings, Check::UnknownController, unknownControllers_, 0, kKeys,
              [](std::size_t at) { return Values{at}; });
  addFindings(findings, Check::ValueRange, valuesAbove127_, 0, kKeys + 1, [this](std::size_t at) {
    return Values{at == kKeys ? finding::kVolume : at, static_cast<std::uint64_t>(valuesAbove127_.value[at])};
  });
  addFindings(findings, Check::UnknownSystemEvent, systemEvents_, 0, kKeys, [](std::size_t at) { return Values{at}; });
  addFindings(findings, Check::UnassignedEvent, unassigned_, 0, 2,
              [](std::size_t at) { return Values{at == 0 ? 5u : 7u}; });
  if (voiceLimit_ != ~0u)
    addFindings(findings, Check::Polyphony, polyphony_, 0, 1, [this](std::size_t) {
      return Values{static_cast<std::uint64_t>(polyphony_.value[0]), voiceLimit_};
    });
}

}  // namespace scorevue
