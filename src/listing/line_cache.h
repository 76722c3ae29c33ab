// Line texts kept by a small key once made, so that a line seen before is
// copied rather than formatted again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace scorevue {

class LineCache {
 public:
  // A slot holds a text of up to kMaxText bytes and, after it, its length.
  // It is copied whole, at a fixed size; the cursor then moves by the length.
  static constexpr std::size_t kSlotSize = 64;
  static constexpr std::size_t kMaxText = kSlotSize - 1;
  struct Slot {
    char text[kMaxText];
    std::uint8_t length;  // 0: not made yet; kTooLong: made, but does not fit
  };
  static_assert(sizeof(Slot) == kSlotSize);

  // The slots start zeroed (not made) and are only touched when used, so an
  // unused key costs no memory.
  explicit LineCache(std::size_t slots)
      : slots_(static_cast<Slot*>(std::calloc(slots, sizeof(Slot)))), count_(slots) {
    if (!slots_) count_ = 0;
  }

  // The slot of `key`, or null when out of range (or out of memory).
  Slot* find(std::size_t key) { return key < count_ ? &slots_.get()[key] : nullptr; }

  static bool made(const Slot& slot) { return slot.length != 0; }
  static bool fits(const Slot& slot) { return slot.length != kTooLong; }
  static void keep(Slot& slot, std::string_view text) {
    if (text.empty() || text.size() > kMaxText) {
      slot.length = kTooLong;
      return;
    }
    std::memcpy(slot.text, text.data(), text.size());
    slot.length = static_cast<std::uint8_t>(text.size());
  }
  // Copies the slot's text to `at`, which must have room for kSlotSize
  // bytes, and returns the text's end.
  static char* copy(char* at, const Slot& slot) {
    std::memcpy(at, &slot, kSlotSize);
    return at + slot.length;
  }

 private:
  static constexpr std::uint8_t kTooLong = 0xFF;
  struct Free {
    void operator()(Slot* slots) const { std::free(slots); }
  };
  std::unique_ptr<Slot, Free> slots_;
  std::size_t count_;
};

}  // namespace scorevue
