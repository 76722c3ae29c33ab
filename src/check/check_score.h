// Checking one score, read once from its start: the header, the instrument
// list, the events up to the first end of score, and what follows.
#pragma once

#include <memory>
#include <optional>

#include "check/score_report.h"
#include "score/score_file.h"

namespace scorevue {

struct CheckSettings {
  std::optional<unsigned> voices;  // the polyphony check's limit, when it is on
  bool helper = false;             // check the events on a second thread while the decoder reads
};

class EventChecker;

// Checks one score after another, with tables allocated once.
class ScoreChecker {
 public:
  ScoreChecker();
  ~ScoreChecker();
  ScoreChecker(const ScoreChecker&) = delete;
  ScoreChecker& operator=(const ScoreChecker&) = delete;

  // Every check's findings, whatever their severity, sorted. A file that is
  // no MUS score has the one finding not-mus.
  ScoreReport check(ScoreFile& file, const CheckSettings& settings);

 private:
  std::unique_ptr<EventChecker> events_;  // large: on the heap, not a worker's stack
};

}  // namespace scorevue
