// The event checker's batches, and the loop that checks them.
#include "check/event_checker.h"

#include "check/event_shapes.h"
#include "jobs/threads_exist.h"

namespace scorevue {

using namespace event_shapes;

namespace {

// What a rare entry says of its event, beside the event's place in the batch.
// A play is never a silent release, so for a play that flag's bit says that
// it is the first play on its channel.
constexpr unsigned kFirstReplay = 1, kFirstSilentRelease = 2, kFirstPlay = 4, kCheckFurther = 8, kRareMask = 15;
constexpr unsigned kFirstChannelPlay = kFirstSilentRelease;
static_assert(sizeof(CheckedEvent) > kRareMask);

// `a` where `condition` is 1, else `b`: by masks, where a compiler would
// make a branch of a plain conditional.
template <class T>
T choose(unsigned condition, T a, T b) {
  const T mask = T{0} - static_cast<T>(condition);
  return (a & mask) | (b & ~mask);
}

}  // namespace

// The members start as reset() leaves them, and every check resets first:
// the large tables are not cleared twice.
EventChecker::EventChecker() : rare_(std::make_unique<std::uint32_t[]>(std::max(kBatch, BatchPipeline::kBatch))) {}
EventChecker::~EventChecker() = default;

void EventChecker::reset(std::optional<unsigned> voices, bool helper) {
  voiceLimit_ = voices.value_or(~0u);
  helper_.reset();
  batch_ = ownBatch_.data();
  std::size_t capacity = kBatch;
  if (helper && kThreadsExist) {
    helper_ = std::make_unique<BatchPipeline>(
        [this](const Compact* events, std::size_t count) { checkEvents(events, count); });
    batch_ = helper_->firstBuffer();
    capacity = BatchPipeline::kBatch;
  }
  next_ = batch_;
  batchEnd_ = batch_ + capacity;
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

void EventChecker::handOver() {
  const auto count = static_cast<std::size_t>(next_ - batch_);
  if (helper_) {
    const std::ptrdiff_t capacity = batchEnd_ - batch_;
    batch_ = helper_->handOver(count);
    batchEnd_ = batch_ + capacity;
  } else {
    checkEvents(batch_, count);
  }
  next_ = batch_;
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
    const unsigned channel = e.byte & 15u;
    const unsigned first = e.first;
    const unsigned shape = kShapes[e.byte];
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
    // A replay and a silent release are counted in one place or the other.
    const unsigned odd = replay | silent;
    std::uint64_t& oddCount = slot.odd[isRelease];
    const std::uint64_t oddBefore = oddCount;
    oddCount = oddBefore + odd;
    const std::size_t key = instrumentKey(slotShape, e.instrument, note);
    const std::uint64_t keyPlays = instrumentPlays_[key];
    instrumentPlays_[key] = keyPlays + isPlay;
    const std::uint64_t channelPlays = channelPlays_[channel];
    channelPlays_[channel] = channelPlays + isPlay;
    // Only a second data byte (a controller value, a play volume) may be over 127.
    const unsigned further = unsigned{(kOddFirsts[first] & shape) != 0} | (unsigned{e.second} >> 7);
    // The event's rare things, kept for after the loop.
    static_assert(kFirstSilentRelease == kFirstReplay << 1 && kFirstChannelPlay == 2 && kFirstPlay == 4);
    const unsigned flags = (odd & unsigned{oddBefore == 0}) << isRelease | (isPlay & unsigned{channelPlays == 0}) << 1 |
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
  if ((flags & kFirstSilentRelease) != 0) {
    if ((kShapes[e.byte] & kPlay) != 0)
      firstChannelPlay_[e.byte & 15u] = e.offset;  // kFirstChannelPlay
    else
      firstSilentRelease_[slot] = e.offset;
  }
  if ((flags & kFirstPlay) != 0) firstPlay_[instrumentKey(shape, e.instrument, note)] = e.offset;
  if ((flags & kCheckFurther) != 0) checkFurther(e);
}

}  // namespace scorevue
