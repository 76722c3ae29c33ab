// The event checker's rarer checks, and turning its counts into findings.
#include "check/event_checker.h"

#include "check/check_messages.h"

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

EventChecker::EventChecker() { reset(std::nullopt); }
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
  events_ = notes_ = ticks_ = 0;
  voices_ = peakVoices_ = overLimit_ = 0;
  lastPlay_ = 0;
  end_ = {};
  channelsPlaying_ = 0;
  sounding_.fill(0);
  replayed_.clear();
  releasedSilent_.clear();
  instrumentPlays_.clear();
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

// `a` where `condition` is 1, else `b`: by masks, where a compiler would
// make a branch of a plain conditional.
template <class T>
T choose(unsigned condition, T a, T b) {
  const T mask = T{0} - static_cast<T>(condition);
  return (a & mask) | (b & ~mask);
}

}  // namespace

// The event types come in no order a branch could predict, and in a damaged
// score neither do replays and releases of silent notes; so plays and
// releases are followed without a branch on the data (the events that are
// neither count in slots never reported), and only an event that holds a
// value the format does not define takes a branch to be checked further.
void EventChecker::handOver() {
  if (helper_)
    batch_ = helper_->handOver(batch_, batched_);
  else
    checkEvents(batch_, batched_);
  batched_ = 0;
}

void EventChecker::settle() {
  handOver();
  if (helper_) helper_->drain();
}

void EventChecker::checkEvents(const Compact* events, std::size_t count) {
  // The running figures, in registers for the loop.
  std::uint64_t ticks = ticks_;
  std::uint64_t notes = notes_;
  std::uint64_t lastPlay = lastPlay_;
  unsigned voices = voices_;
  unsigned peak = peakVoices_;
  unsigned playing = channelsPlaying_;
  unsigned over = overLimit_;
  for (std::size_t i = 0; i < count; ++i) {
    const Compact& e = events[i];
    // The slot of an event that does not count: one of several in turn, so
    // that an event does not wait for the one before it to store there.
    const std::size_t spare = i % kSpareSlots;
    ticks += e.delay;
    const unsigned shape = kShapes[e.byte];
    const unsigned channel = e.byte & 15u;
    const unsigned first = e.first;
    const unsigned second = e.second;
    const unsigned isPlay = shape & kPlay;
    const unsigned isRelease = (shape & kRelease) >> 1;
    const unsigned note = first & (0x7Fu | ((isPlay ^ 1u) << 7));  // a release byte is taken whole
    const unsigned noteOk = unsigned{note < 128};
    const std::size_t at = choose<std::size_t>((isPlay | isRelease) & noteOk, channel * 128 + note, kNoSlot + spare);
    const unsigned was = sounding_[at];
    sounding_[at] = isPlay;
    voices += (isPlay & (was ^ 1u)) - (isRelease & was);
    playedAt_[choose<std::size_t>(isPlay, at, kNoSlot + spare)] = e.offset;
    replayed_.add(choose<std::size_t>(isPlay & was, at, kNoSlot + spare), e.offset);
    releasedSilent_.add(choose<std::size_t>(isRelease & (was ^ 1u), channel * 256 + note, kNoRelease + spare),
                        e.offset);
    const std::size_t key = choose<std::size_t>(unsigned{channel == kPercussionChannel}, note + 100, e.instrument);
    instrumentPlays_.add(choose<std::size_t>(isPlay, key, kNoKey + spare), e.offset);
    notes += isPlay;
    lastPlay = choose<std::uint64_t>(isPlay, e.offset, lastPlay);
    playing |= isPlay << channel;
    // Controller numbers of 10 or more and values above 127; system events
    // outside 10 to 14; play volumes above 127; percussion outside 35 to 81.
    unsigned other = shape & kFurther;
    other |= (shape & kController) & (unsigned{((first + 118) | second) > 127} * kController);
    other |= (shape & kSystem) & (unsigned{first - 10 > 4u} * kSystem);
    other |= isPlay & (first >> 7) & unsigned{second > 127};
    other |= (shape & kPercussionPlay) & (unsigned{note - 35 > 46u} * kPercussionPlay);
    if (other != 0) checkFurther(e);
    // Time passes: the notes sounding now sound a while.
    const unsigned passes = unsigned{e.delay != 0};
    peak = std::max(peak, voices & (0u - passes));
    if ((passes & unsigned{voices > voiceLimit_}) != 0) {
      // Counted once each time the limit is passed, at the last play.
      if (over == 0) polyphony_.add(0, lastPlay);
      polyphony_.value[0] = std::max(polyphony_.value[0], static_cast<int>(voices));
      over = 1;
    } else {
      over &= passes ^ 1u;
    }
  }
  overLimit_ = over;
  events_ += count;
  ticks_ = ticks;
  notes_ = notes;
  lastPlay_ = lastPlay;
  voices_ = voices;
  peakVoices_ = peak;
  channelsPlaying_ = playing;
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
      if ((e.byte & 15) == kPercussionChannel && ((first & 0x7F) < 35 || (first & 0x7F) > 81))
        percussionRange_.add(first & 0x7F, e.offset);
      break;
    case EventType::SystemEvent: systemEvents_.add(first, e.offset); break;
    case EventType::Controller:
      if (first >= 10) unknownControllers_.add(first, e.offset);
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
  report.notes = notes_;
  report.peakVoices = peakVoices_;
  report.ticks = ticks_;

  std::vector<Finding>& findings = report.findings;
  const std::uint64_t end = end_.endOfScore ? finding::kEndOfScore : finding::kEndOfTheFile;
  for (std::size_t at = 0; at < kNotes; ++at)
    if (sounding_[at] != 0) findings.push_back({Check::HangingNote, true, playedAt_[at], 1, {at / 128, at % 128, end}});
  addFindings(findings, Check::ReplayedNote, replayed_, 0, kNotes, [](std::size_t at) {
    return Values{at / 128, at % 128};
  });
  addFindings(findings, Check::ReleaseNotSounding, releasedSilent_, 0, kNoRelease, [](std::size_t at) {
    return Values{at / 256, at % 256};
  });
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
