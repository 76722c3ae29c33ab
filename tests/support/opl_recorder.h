// For the OPL driver's tests: a register sink that keeps every write, a
// driver on a test bank, and readings of the writes (which voices were
// keyed on and off, what a register was last set to).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "opl/dmx_driver.h"
#include "opl/genmidi_bank.h"
#include "opl/register_sink.h"
#include "support/genmidi_writer.h"

namespace scorevue::testing {

using RegisterWrite = std::pair<std::uint16_t, std::uint8_t>;

// Keeps the writes, and beside them the chip each went to.
class RecordingSink : public opl::RegisterSink {
 public:
  void write(int chip, std::uint16_t reg, std::uint8_t value) override {
    writes.emplace_back(reg, value);
    chips.push_back(chip);
  }
  // The writes since the last call.
  std::vector<RegisterWrite> take() {
    chips.clear();
    return std::exchange(writes, {});
  }
  std::vector<RegisterWrite> writes;
  std::vector<int> chips;
};

// The channel register of a voice: 0-8 the first set, 9-17 the second.
inline std::uint16_t voiceRegister(std::uint16_t base, int voice) {
  return static_cast<std::uint16_t>((base + voice % 9) | (voice >= 9 ? 0x100 : 0));
}

// The operator offsets of a voice's modulator and carrier.
inline std::uint16_t modulatorOf(int voice) {
  constexpr std::uint16_t offsets[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
  return static_cast<std::uint16_t>(offsets[voice % 9] | (voice >= 9 ? 0x100 : 0));
}
inline std::uint16_t carrierOf(int voice) { return static_cast<std::uint16_t>(modulatorOf(voice) + 3); }

inline std::optional<std::uint8_t> lastWrite(const std::vector<RegisterWrite>& writes, std::uint16_t reg) {
  std::optional<std::uint8_t> value;
  for (const auto& [r, v] : writes)
    if (r == reg) value = v;
  return value;
}

// The voices whose key-on register was written with the key bit set (or
// clear), in the order written.
inline std::vector<int> keyedVoices(const std::vector<RegisterWrite>& writes, bool on) {
  std::vector<int> voices;
  for (const auto& [r, v] : writes) {
    const int low = r & 0xFF;
    if (low >= 0xB0 && low <= 0xB8 && ((v & 0x20) != 0) == on) voices.push_back(low - 0xB0 + (r >= 0x100 ? 9 : 0));
  }
  return voices;
}
inline std::vector<int> keyOns(const std::vector<RegisterWrite>& writes) { return keyedVoices(writes, true); }
inline std::vector<int> keyOffs(const std::vector<RegisterWrite>& writes) { return keyedVoices(writes, false); }

// A bank of test sines in which each record's modulator characteristic is
// its index and each voice's carrier waveform its voice number, so that the
// load writes tell which was loaded; then `change`.
inline opl::GenmidiBank markedBank(const std::function<void(std::size_t, opl::Instrument&)>& change = {}) {
  return opl::readGenmidiBank(makeTestGenmidi([&](std::size_t record, opl::Instrument& instrument) {
           for (std::size_t v = 0; v < 2; ++v) {
             instrument.voices[v].modulator.characteristic = static_cast<std::uint8_t>(record);
             instrument.voices[v].carrier.waveform = static_cast<std::uint8_t>(v);
           }
           if (change) change(record, instrument);
         }))
      .bank.value();
}

inline opl::DriverOptions driverOptions(opl::OplMode mode) {
  opl::DriverOptions options;
  options.mode = mode;
  return options;
}

// A driver on a bank, writing into its own recorder.
struct DriverRig {
  explicit DriverRig(opl::GenmidiBank b, opl::OplMode mode = opl::OplMode::Opl2)
      : DriverRig(std::move(b), driverOptions(mode)) {}
  DriverRig(opl::GenmidiBank b, const opl::DriverOptions& options) : bank(std::move(b)), driver(bank, options, chip) {}
  opl::GenmidiBank bank;
  RecordingSink chip;
  opl::DmxDriver driver;
};

}  // namespace scorevue::testing
