// A consumer of the event decoder that follows each note of a score from its
// play to its end, up to the first end of score, with the channels' state,
// and hands every note to a sink as it ends: at the release of its channel and note (the release byte
// taken whole), at a play of the same note that ends it, or, still sounding,
// at the end of the score (hanging).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "channels/channel_state.h"
#include "score/event_coding.h"
#include "score/event_consumer.h"
#include "score/music_facts.h"
#include "score/score_event.h"

namespace scorevue {

// Small, as a long score hands over millions of them.
struct FollowedNote {
  std::uint8_t channel = 0;
  std::uint8_t note = 0;
  std::uint8_t volume = 0;      // 0 to 127
  std::uint8_t instrument = 0;  // the usage key: the channel's instrument, or on channel 15 the note plus 100
  bool hanging = false;
  std::uint64_t start = 0;  // ticks from the score start
  std::uint64_t end = 0;
};

// Where a stretch of the score starts, at an event, and what the follower
// holds there, so that the stretch can be followed on its own.
struct FollowPoint {
  struct Held {          // a note sounding there
    std::uint16_t slot;  // channel x 128 + note
    std::uint8_t volume;
    std::uint8_t instrument;
    std::uint64_t start;
  };
  std::uint64_t offset = 0;  // of the event byte
  std::uint64_t now = 0;
  ChannelStates states;
  std::vector<Held> sounding;
};

template <class Sink>
class NoteFollower : public EventConsumer {
 public:
  // Follows the channels whose bits `channels` sets.
  NoteFollower(Sink& sink, std::uint16_t channels) : sink_(sink), channels_(channels) {}
  // Takes up the following where `from` was taken (its events' offsets may
  // count from there).
  NoteFollower(Sink& sink, std::uint16_t channels, const FollowPoint& from)
      : sink_(sink), channels_(channels), now_(from.now), states_(from.states) {
    for (const FollowPoint::Held& h : from.sounding) {
      sounding_[h.slot] = {h.start, h.volume, h.instrument};
      setOn(h.slot);
    }
  }

  // Adds to `points` a point at the first event, then at the first event
  // `bytes` or more past each point. At `most` points (2 or more), every
  // other one is let go and the bytes between them doubled, so that the
  // points of a score of any length take little memory.
  void markEvery(std::uint64_t bytes, std::vector<FollowPoint>& points, std::size_t most = ~std::size_t{0}) {
    markBytes_ = bytes;
    points_ = &points;
    mostPoints_ = std::max<std::size_t>(most, 2);
    nextMark_ = 0;
  }

  // Decoded up to the first end of score: the decoder stops there.
  void event(const ScoreEvent& e) {
    if (e.offset >= nextMark_) [[unlikely]]
      mark(e.offset);
    const int channel = e.channel();
    states_.update(e);
    if (!e.dataCutOff() && ((channels_ >> channel) & 1) != 0) {
      switch (e.type()) {
        case EventType::PlayNote: play(e, channel); break;
        case EventType::ReleaseNote:
          if (e.first < 128) end(channel, e.first, false);
          break;
        default: break;
      }
    }
    if (e.type() == EventType::EndOfScore) stopOffset_ = e.offset + 1 + e.delay.length;  // no data byte
    now_ += static_cast<std::uint32_t>(e.delay.value);
  }

  // The notes still sounding at the end hang there, by channel, then note.
  void finish() {
    forEachOn([this](std::size_t slot) { end(static_cast<int>(slot / 128), static_cast<int>(slot % 128), true); });
  }

  // The end of the score, in ticks: after the end of score's delay, or at the
  // end of the file.
  std::uint64_t endTick() const { return now_; }
  // Past the end of score and its delay, or none (the end of the file).
  std::uint64_t stopOffset() const { return stopOffset_; }

  const ChannelStates& channelStates() const { return states_; }

 private:
  // What a sounding note keeps; a slot's bit in on_ tells whether it sounds.
  struct Sounding {
    std::uint64_t start = 0;
    std::uint8_t volume = 0;
    std::uint8_t instrument = 0;
  };

  [[gnu::noinline]] void mark(std::uint64_t offset) {
    FollowPoint& point = points_->emplace_back();
    point.offset = offset;
    point.now = now_;
    point.states = states_;
    forEachOn([&](std::size_t slot) {
      const Sounding& s = sounding_[slot];
      point.sounding.push_back({static_cast<std::uint16_t>(slot), s.volume, s.instrument, s.start});
    });
    if (points_->size() >= mostPoints_) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < points_->size(); i += 2) (*points_)[kept++] = std::move((*points_)[i]);
      points_->resize(kept);
      markBytes_ *= 2;
    }
    nextMark_ = points_->back().offset + markBytes_;
  }

  void play(const ScoreEvent& e, int channel) {
    const int note = playedNote(e.first);
    const ChannelState& state = states_[channel];
    end(channel, note, false);  // a play of a sounding note ends it here
    const std::size_t at = slot(channel, note);
    Sounding& s = sounding_[at];
    s.start = now_;
    s.volume = static_cast<std::uint8_t>(state.playVolume);
    s.instrument = static_cast<std::uint8_t>(channel == kPercussionChannel ? percussionKey(note) : state.instrument);
    setOn(at);
  }

  void end(int channel, int note, bool hanging) {
    const std::size_t at = slot(channel, note);
    std::uint64_t& word = on_[at / 64];
    const std::uint64_t bit = std::uint64_t{1} << (at % 64);
    if ((word & bit) == 0) return;
    word &= ~bit;
    const Sounding& s = sounding_[at];
    sink_.note(FollowedNote{static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(note), s.volume, s.instrument,
                            hanging, s.start, now_});
  }

  static std::size_t slot(int channel, int note) { return static_cast<std::size_t>(channel * 128 + note); }

  void setOn(std::size_t at) { on_[at / 64] |= std::uint64_t{1} << (at % 64); }
  // Calls `visit` with each sounding slot, lowest first; it may end the note
  // it is given. A few words to look at, not a slot each, when few sound.
  template <class Visit>
  void forEachOn(Visit visit) {
    for (std::size_t w = 0; w < on_.size(); ++w)
      for (std::uint64_t bits = on_[w]; bits != 0; bits &= bits - 1)
        visit(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
  }

  Sink& sink_;
  std::uint16_t channels_;
  std::uint64_t now_ = 0;
  ChannelStates states_;
  std::array<Sounding, 16 * 128> sounding_;  // read only where on_ has the slot's bit
  std::array<std::uint64_t, 16 * 128 / 64> on_{};
  std::uint64_t stopOffset_ = ~std::uint64_t{0};
  std::uint64_t nextMark_ = ~std::uint64_t{0};  // none
  std::uint64_t markBytes_ = 0;
  std::size_t mostPoints_ = 0;
  std::vector<FollowPoint>* points_ = nullptr;
};

}  // namespace scorevue
