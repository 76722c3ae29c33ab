// One run of the tool, from the banner to the exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "listing/event_lines.h"
#include "score/score_file.h"
#include "subjects/subject.h"
#include "text/output_buffer.h"

namespace scorevue {

inline constexpr int kNoErrorStream = -1;

// How a run reads and prints, which changes nothing in what it prints: the
// fuzzer lists each input with tiny read blocks and lines made one by one,
// and with whole blocks and lines kept from the first (see EventLines).
struct RunTuning {
  std::size_t blockSize = ScoreFile::kBlockSize;
  std::uint64_t linesBeforeKeeping = kLinesBeforeKeeping;
  // The score read into memory first and listed from there, so that tiny
  // blocks cost no system call each.
  bool scoreInMemory = false;
  // What the file name stands for, already opened (the C library's score,
  // kept in memory): listed in place of opening the name, still shown.
  const Subject* subject = nullptr;
};

// Takes the arguments after the program name; the listing and every message
// go to `out`, the banner and write-failure message to `errorFd` (none when
// kNoErrorStream). Returns the exit status. A run keeps no state behind.
int runScorevue(std::span<const std::string_view> arguments, OutputBuffer& out, int errorFd,
                const RunTuning& tuning = {});

}  // namespace scorevue
