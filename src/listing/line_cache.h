// Line texts kept by a small key once made, so that a line seen before is
// copied rather than formatted again.
#pragma once

#include <algorithm>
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

  // Memory comes zeroed and is only touched when used: a key costs two
  // bytes of index, and a slot is only given to a key seen twice, taken in
  // turn from one store of `slots` (at most kMaxSlots), so a short listing
  // touches few pages. The store is small enough that a listing of some
  // megabytes fills it: memory then stays the same however long the score.
  LineCache(std::size_t keys, std::size_t slots)
      : index_(static_cast<std::uint16_t*>(std::calloc(keys, sizeof(std::uint16_t)))),
        slotMemory_(std::calloc(std::min(slots, kMaxSlots) + 1, sizeof(Slot))),
        slots_(firstWholeLine(slotMemory_.get())),
        keys_(index_ && slots_ ? keys : 0),
        slotCount_(std::min(slots, kMaxSlots)) {}

  // The slot of `key`; null for a key seen for the first time, out of
  // range, or when every slot is taken. A new slot is not made yet.
  Slot* find(std::size_t key) {
    if (key >= keys_) return nullptr;
    std::uint16_t& entry = index_.get()[key];
    if (entry >= kFirstSlot) return &slots_[entry - kFirstSlot];
    if (entry == kNeverSeen) {
      entry = kSeenOnce;
      return nullptr;
    }
    if (used_ == slotCount_) return nullptr;
    entry = static_cast<std::uint16_t>(kFirstSlot + used_);
    return &slots_[used_++];
  }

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
  static constexpr std::uint16_t kNeverSeen = 0;
  static constexpr std::uint16_t kSeenOnce = 1;
  static constexpr std::uint16_t kFirstSlot = 2;
  static constexpr std::size_t kMaxSlots = 0x10000 - kFirstSlot;
  struct Free {
    void operator()(void* memory) const { std::free(memory); }
  };
  std::unique_ptr<std::uint16_t, Free> index_;
  // Slots start at a cache line, so that each is one line to read: the
  // store has room for one more, and the first whole line of it is used.
  static Slot* firstWholeLine(void* memory) {
    if (memory == nullptr) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(memory);
    return reinterpret_cast<Slot*>((address + kSlotSize - 1) & ~std::uintptr_t{kSlotSize - 1});
  }
  std::unique_ptr<void, Free> slotMemory_;
  Slot* slots_;
  std::size_t keys_;
  std::size_t slotCount_;
  std::size_t used_ = 0;
};

}  // namespace scorevue
