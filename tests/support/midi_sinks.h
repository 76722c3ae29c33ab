// MIDI sinks into memory for the tests and the fuzz target: one that can
// patch, as a file can, and one that cannot, as a pipe cannot; and the
// opener of a score held in memory, which counts its openings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "midi/mus_to_midi.h"

namespace scorevue::testing {

class MemorySink : public MidiSink {
 public:
  explicit MemorySink(bool patches) : patches_(patches) {}
  void write(std::span<const std::uint8_t> data) override { bytes.insert(bytes.end(), data.begin(), data.end()); }
  bool canPatch() const override { return patches_; }
  void patch(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (offset + data.size() <= bytes.size())
      std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  std::vector<std::uint8_t> bytes;

 private:
  bool patches_;
};

// Opens the bytes afresh each time, in blocks of `blockSize`.
struct MemoryOpener {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::size_t blockSize = ScoreFile::kBlockSize;
  std::shared_ptr<int> openings = std::make_shared<int>(0);
  std::unique_ptr<ScoreFile> operator()() const {
    ++*openings;
    return std::make_unique<ScoreFile>(bytes, 0, kToTheEnd, blockSize);
  }
};

inline MemoryOpener openerOf(const std::vector<std::uint8_t>& score, std::size_t blockSize = ScoreFile::kBlockSize) {
  return {std::make_shared<const std::vector<std::uint8_t>>(score), blockSize};
}

}  // namespace scorevue::testing
