// What a scoreplay run does with each FILE: the subjects in argument and
// archive order, each with the output it is written to, or the error that
// keeps it from being rendered; and the messages of what held no score.
// Planned before any rendering, so that what is written, and what is
// refused, is the same whatever the number of jobs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/scoreplay/play_options.h"
#include "subjects/subjects.h"

namespace scorevue {

// The file an output goes to: a path, or standard output.
inline constexpr const char* kStandardOutput = "-";

struct PlayItem {
  // A subject to render, or, when none, a message alone.
  std::optional<Subject> subject;
  std::string name;    // the subject's or the message's
  std::string output;  // the path written, or kStandardOutput
  std::string error;   // not empty: the subject is not rendered, for this
  std::string note;    // a message that is not an error (an archive held no score)
  SoundFileType type = SoundFileType::Wav;
};

std::vector<PlayItem> planPlaying(const PlayOptions& options);

}  // namespace scorevue
