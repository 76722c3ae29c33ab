// The driver's two lists of voices: the free list, taken from the front and
// given back at the end (so the voice released longest ago is reused
// first), and the allocation list, oldest first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace scorevue::opl {

// Eighteen voices a chip on an OPL3, up to six chips.
inline constexpr int kMaxChips = 6;
inline constexpr int kMaxVoices = 18 * kMaxChips;

class VoiceList {
 public:
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  int operator[](int at) const { return voices_[static_cast<std::size_t>(at)]; }
  void append(int voice) { voices_[static_cast<std::size_t>(count_++)] = static_cast<std::uint8_t>(voice); }
  void removeAt(int at) {
    for (int i = at + 1; i < count_; ++i)
      voices_[static_cast<std::size_t>(i - 1)] = voices_[static_cast<std::size_t>(i)];
    --count_;
  }
  // The voices that `moves` picks go to the end, both parts keeping their order.
  template <typename Predicate>
  void moveToEnd(Predicate moves) {
    std::array<std::uint8_t, kMaxVoices> moved{};
    int movedCount = 0;
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
      const std::uint8_t voice = voices_[static_cast<std::size_t>(i)];
      if (moves(static_cast<int>(voice)))
        moved[static_cast<std::size_t>(movedCount++)] = voice;
      else
        voices_[static_cast<std::size_t>(kept++)] = voice;
    }
    for (int i = 0; i < movedCount; ++i)
      voices_[static_cast<std::size_t>(kept + i)] = moved[static_cast<std::size_t>(i)];
  }

 private:
  std::array<std::uint8_t, kMaxVoices> voices_{};
  int count_ = 0;
};

class VoiceLists {
 public:
  explicit VoiceLists(int voices) {
    for (int v = 0; v < voices; ++v) free_.append(v);
  }
  // The front of the free list, now the newest allocated voice; none when
  // every voice is in use.
  std::optional<int> take() {
    if (free_.empty()) return std::nullopt;
    const int voice = free_[0];
    free_.removeAt(0);
    allocated_.append(voice);
    return voice;
  }
  // The allocated voice at `at` (oldest first) goes to the end of the free list.
  void releaseAt(int at) {
    free_.append(allocated_[at]);
    allocated_.removeAt(at);
  }
  bool noneFree() const { return free_.empty(); }
  const VoiceList& allocated() const { return allocated_; }
  template <typename Predicate>
  void moveToEnd(Predicate moves) {
    allocated_.moveToEnd(moves);
  }

 private:
  VoiceList free_;
  VoiceList allocated_;
};

}  // namespace scorevue::opl
