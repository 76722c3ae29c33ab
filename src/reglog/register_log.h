// A register log being written: the chip writes in the order made, each
// at its time in the log's own unit (a VGM sample, a DRO millisecond), and
// at the end the file's bytes. Times never go back; several writes at one
// time follow each other with no wait between.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scorevue::reglog {

// VGM and DRO files, and the library's records of the writes.
enum class LogFormat { Vgm, Dro, Records };

// The chips a log is of: OPL2s (9 voices each) or OPL3s, and how many.
struct LogChips {
  bool opl3 = false;
  int count = 1;
};

// What a log says of its music, where the format has room for it (VGM's
// GD3 tag; a DRO file has none). UTF-8; bytes that are not are shown as
// U+FFFD.
struct LogTags {
  std::string track;      // the score's name
  std::string game;       // the archive's
  std::string converter;  // the program that wrote the log
  std::string notes;
};

// The log's time unit: its ticks per second (44100 for VGM, 1000 for DRO).
std::uint32_t logRate(LogFormat format);
// Whether the format can say where a player loops (VGM can, DRO cannot).
bool holdsLoop(LogFormat format);
// Why the format cannot hold these chips, in a line; empty when it can.
std::string unfitChips(LogFormat format, const LogChips& chips);

class RegisterLog {
 public:
  virtual ~RegisterLog() = default;
  // One write: `chip` 0 first; on an OPL3, registers 0x100-0x1FF are the
  // second set.
  virtual void write(std::uint64_t time, int chip, std::uint16_t reg, std::uint8_t value) = 0;
  // The writes from here on are the ones a player repeats when it loops.
  virtual void markLoop() = 0;
  // The whole file, the log ending at `total` (at or after the last
  // write); empty when it cannot be written, error() says why.
  virtual std::vector<std::uint8_t> finish(std::uint64_t total) = 0;
  virtual const std::string& error() const = 0;
};

// A log of the format, for chips it can hold.
std::unique_ptr<RegisterLog> makeRegisterLog(LogFormat format, const LogChips& chips, const LogTags& tags);

}  // namespace scorevue::reglog
