// The line of one event: its offset, its bytes, its channel and meaning.
// Long listings keep the text of each line they make and copy it for lines
// seen again.
#pragma once

#include <cstdint>
#include <memory>

#include "score/score_event.h"
#include "text/output_buffer.h"

namespace scorevue {

// This many lines come first, made one by one, before any is kept.
inline constexpr std::uint64_t kLinesBeforeKeeping = 1 << 16;

class EventLines {
 public:
  // Tests set `linesBeforeKeeping` to 0 to check the kept lines on short scores.
  EventLines(OutputBuffer& out, std::uint64_t linesBeforeKeeping);
  EventLines(const EventLines&) = delete;
  EventLines& operator=(const EventLines&) = delete;
  ~EventLines();

  void print(const ScoreEvent& event);

 private:
  struct KeptLines;
  OutputBuffer& out_;
  // Keeping lines pays off in long listings only: real scores have some
  // thousands of events, whose lines cost more to keep (fresh memory, each
  // line made twice) than copying them would save.
  std::uint64_t linesBeforeKeeping_;
  std::unique_ptr<KeptLines> kept_;
};

// Makes the line of an event from its offset, event byte and data bytes.
void printEventLine(OutputBuffer& out, std::uint64_t offset, int byte, int first, int second);

}  // namespace scorevue
