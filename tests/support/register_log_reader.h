// The tests' own readers of VGM 1.51 and DOSBox Raw OPL 2.0 files, written
// from the formats' published descriptions: every write with its time and
// chip, the header's fields, the loop and the GD3 strings. A file that
// breaks a rule is reported with what is wrong, never read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scorevue::testing {

// Turns the bytes of a register log into a ReadLog: readVgm takes VGM, readDro takes DRO. Both
// check the header, then walk the commands in order, adding waits to `waited` and stamping writes
// with the sum so far. The first broken rule ends the reading with `problem` set and whatever was
// gathered until then, so look at `problem` before relying on the other fields.
struct LoggedWrite {
  std::uint64_t time = 0;  // VGM samples or DRO milliseconds
  int chip = 0;            // the second YM3812, or the second DRO chip
  std::uint16_t reg = 0;   // 0x100-0x1FF: an OPL3's second port
  std::uint8_t value = 0;
  bool operator==(const LoggedWrite&) const = default;
};

struct ReadLog {
  std::string problem;  // empty when the file was read whole
  std::vector<LoggedWrite> writes;
  std::uint64_t waited = 0;  // the sum of every wait
  // VGM.
  std::uint32_t version = 0;
  // As the header states it; readVgm does not compare it with `waited`.
  std::uint32_t totalSamples = 0;
  std::uint32_t ym3812Clock = 0;
  std::uint32_t ymf262Clock = 0;
  std::optional<std::size_t> loopWrite;  // the index of the first write of the loop
  std::uint32_t loopSamples = 0;
  std::uint64_t loopTime = 0;  // the time where the loop starts
  std::vector<std::u16string> tags;
  // DRO.
  std::uint32_t milliseconds = 0;
  int hardware = -1;
  std::uint32_t pairs = 0;
};

namespace detail {

// Little-endian, taken from the highest byte down: 34 12 with size 2 gives 0x1234. There is no
// bounds check here, so callers first make sure that at + size lies within b.
inline std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size; i-- > 0;) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

}  // namespace detail

inline ReadLog readVgm(const std::vector<std::uint8_t>& b) {
  ReadLog log;
  const auto fail = [&](std::string what) {
    log.problem = std::move(what);
    return log;
  };
  if (b.size() < 0x40 || b[0] != 'V' || b[1] != 'g' || b[2] != 'm' || b[3] != ' ') return fail("no Vgm header");
  // Offsets count from their own field's position, hence the 4 here and the 0x14, 0x1C and 0x34
  // added below: a data offset of 0x0C puts the first command at 0x40.
  if (detail::le(b, 0x04, 4) != b.size() - 4) return fail("end-of-file offset is not the length - 4");
  log.version = detail::le(b, 0x08, 4);
  log.totalSamples = detail::le(b, 0x18, 4);
  const std::uint32_t loopOffset = detail::le(b, 0x1C, 4);
  log.loopSamples = detail::le(b, 0x20, 4);
  const std::size_t data = 0x34 + detail::le(b, 0x34, 4);
  if (data < 0x40 || data > b.size()) return fail("data offset out of the file");
  // With data below 0x60 the clock positions run into command bytes, so the clocks stay 0.
  if (data >= 0x60) {
    log.ym3812Clock = detail::le(b, 0x50, 4);
    log.ymf262Clock = detail::le(b, 0x5C, 4);
  }
  // 0: no loop.
  const std::size_t loopAt = loopOffset != 0 ? 0x1C + std::size_t{loopOffset} : 0;
  std::size_t at = data;
  bool ended = false;
  while (!ended) {
    // Tested before decoding, so loopWrite is the index the next write will get. A loop starting
    // at the end command gives writes.size(); an offset inside a command matches no position and
    // fails after the walk.
    if (loopAt != 0 && at == loopAt) {
      log.loopWrite = log.writes.size();
      log.loopTime = log.waited;
    }
    if (at >= b.size()) return fail("no end-of-data command");
    const std::uint8_t command = b[at];
    const auto need = [&](std::size_t n) { return at + n <= b.size(); };
    if (command == 0x5A || command == 0xAA || command == 0x5E || command == 0x5F) {
      if (!need(3)) return fail("a write cut off");
      LoggedWrite w;
      w.time = log.waited;
      w.chip = command == 0xAA ? 1 : 0;
      w.reg = static_cast<std::uint16_t>(b[at + 1] | (command == 0x5F ? 0x100 : 0));
      w.value = b[at + 2];
      log.writes.push_back(w);
      at += 3;
    } else if (command == 0x61) {
      if (!need(3)) return fail("a wait cut off");
      log.waited += detail::le(b, at + 1, 2);
      at += 3;
    } else if (command == 0x62 || command == 0x63) {
      log.waited += command == 0x62 ? 735 : 882;
      at += 1;
    } else if ((command & 0xF0) == 0x70) {
      // The low four bits hold the wait less one: 0x70 waits 1 sample, 0x7F waits 16.
      log.waited += (command & 0x0F) + 1u;
      at += 1;
    } else if (command == 0x66) {
      ended = true;
      at += 1;
    } else {
      return fail("an unknown command");
    }
  }
  if (loopAt != 0 && !log.loopWrite) return fail("the loop offset is not at a command");
  const std::uint32_t tagOffset = detail::le(b, 0x14, 4);
  if (tagOffset != 0) {
    std::size_t tag = 0x14 + tagOffset;
    if (tag + 12 > b.size() || b[tag] != 'G' || b[tag + 1] != 'd' || b[tag + 2] != '3' || b[tag + 3] != ' ')
      return fail("no Gd3 tag at its offset");
    if (detail::le(b, tag + 4, 4) != 0x100) return fail("a GD3 version other than 1.00");
    const std::size_t length = detail::le(b, tag + 8, 4);
    if (tag + 12 + length > b.size() || length % 2 != 0) return fail("GD3 strings out of the file");
    std::u16string current;
    for (std::size_t i = tag + 12; i < tag + 12 + length; i += 2) {
      const auto c = static_cast<char16_t>(detail::le(b, i, 2));
      if (c == 0) {
        log.tags.push_back(std::exchange(current, {}));
      } else {
        current.push_back(c);
      }
    }
    // A zero unit ends a string, and empty strings count too. Characters left in `current` mean
    // that the last string had no end.
    if (!current.empty() || log.tags.size() != 11) return fail("not eleven ended GD3 strings");
  }
  return log;
}

inline ReadLog readDro(const std::vector<std::uint8_t>& b) {
  ReadLog log;
  const auto fail = [&](std::string what) {
    log.problem = std::move(what);
    return log;
  };
  if (b.size() < 26 || std::string(b.begin(), b.begin() + 8) != "DBRAWOPL") return fail("no DBRAWOPL header");
  if (detail::le(b, 8, 2) != 2 || detail::le(b, 10, 2) != 0) return fail("not version 2.0");
  log.pairs = detail::le(b, 12, 4);
  log.milliseconds = detail::le(b, 16, 4);
  log.hardware = b[20];
  if (b[21] != 0 || b[22] != 0) return fail("a data format or compression readers do not take");
  const std::uint8_t shortDelay = b[23], longDelay = b[24];
  const std::size_t codemapLength = b[25];
  if (codemapLength > 128) return fail("a codemap of over 128 entries");
  if (26 + codemapLength > b.size()) return fail("the codemap cut off");
  const std::vector<std::uint8_t> codemap(b.begin() + 26, b.begin() + 26 + static_cast<std::ptrdiff_t>(codemapLength));
  // Delay codes are tested first in the loop below, so one equal to a codemap index would hide
  // that register's writes. The top bit is masked because it only selects the second chip or port:
  // with 4 entries, neither 0x03 nor 0x83 may be a delay.
  if ((shortDelay & 0x7F) < codemapLength || (longDelay & 0x7F) < codemapLength)
    return fail("a delay code that is a codemap index");
  const std::size_t data = 26 + codemapLength;
  // The exact match also guarantees that b[at + 1] exists for each pair.
  if (data + 2 * std::size_t{log.pairs} != b.size()) return fail("the pair count is not the data's length");
  for (std::size_t at = data; at < b.size(); at += 2) {
    const std::uint8_t code = b[at], value = b[at + 1];
    if (code == shortDelay) {
      log.waited += value + 1u;
    } else if (code == longDelay) {
      // A value of 1 waits 512 ms here, but 2 ms under the short code.
      log.waited += (value + 1u) * 256u;
    } else {
      if ((code & 0x7F) >= codemapLength) return fail("a code past the codemap");
      LoggedWrite w;
      w.time = log.waited;
      const bool second = (code & 0x80) != 0;
      w.reg = codemap[code & 0x7F];
      // Code 0x83 with codemap[3] = 0xB0 becomes register 0x1B0 on chip 0 when hardware is 2, and
      // register 0xB0 on chip 1 otherwise.
      if (second && log.hardware == 2)
        w.reg |= 0x100;
      else if (second)
        w.chip = 1;
      w.value = value;
      log.writes.push_back(w);
    }
  }
  return log;
}

}  // namespace scorevue::testing
