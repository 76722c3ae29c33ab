// Finding the score to draw, and drawing it where it is asked for.
#include "cli/scoreroll/roll_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/common/midi_subject.h"
#include "cli/scoreroll/roll_arguments.h"
#include "roll/draw_roll.h"
#include "subjects/subjects.h"

namespace scorevue {
namespace {

int fail(std::FILE* err, const std::string& name, const std::string& what) {
  std::fprintf(err, "scoreroll: %s: %s\n", name.c_str(), what.c_str());
  return kNotDrawn;
}

// The picture on the stream, or in the file named.
int draw(const ScoreOpener& open, const std::string& name, const RollArguments& arguments, const RollPlan& plan,
         std::FILE* out, std::FILE* err) {
  bool written;
  if (arguments.output.empty()) {
    OutputBuffer buffer(out);
    drawPlannedRoll(open, name, arguments.roll, plan, buffer);
    written = buffer.flush() && std::fflush(out) == 0;
  } else {
    const int outFd = ::open(arguments.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (outFd < 0) return fail(err, arguments.output, std::strerror(errno));
    {
      OutputBuffer buffer(outFd);
      drawPlannedRoll(open, name, arguments.roll, plan, buffer);
      written = buffer.flush();
    }
    if (::close(outFd) != 0) written = false;
  }
  if (!written) return fail(err, arguments.output.empty() ? "<stdout>" : arguments.output, "cannot be written");
  return kDrawn;
}

}  // namespace

int runScoreroll(int argc, char** argv, ToolStreams streams) {
  std::FILE* const err = streams.err;
  const std::optional<RollArguments> arguments = parseRollArguments(argc, argv, err);
  if (!arguments) return kBadUsage;
  if (arguments->help) return printText(streams.out, rollUsage());
  if (arguments->version) return printVersion(streams.out, "scoreroll");

  // The score: standard input, a file, or ARCHIVE:MEMBER.
  const std::string& input = arguments->input;
  const NamedSubject named = openSubject(input);
  if (!named.subject) return fail(err, input, named.error);
  const Subject& subject = *named.subject;
  if (isArchive(subject.kind))
    return fail(
        err, input,
        "is a " + std::string(fileKindName(subject.kind)) + " archive; name one of its scores as " + input + ":LUMP");
  return drawSubject(subject, *arguments, streams);
}

int drawSubject(const Subject& subject, const RollArguments& arguments, ToolStreams streams) {
  std::FILE* const err = streams.err;
  const LoadedBytes loaded = subject.load();
  if (!loaded.bytes) return fail(err, subject.name, loaded.error);
  // Each pass reads the score from its start, so a stream is kept whole first.
  std::optional<ByteSource> bytes = loaded.bytes->keptWhole();
  if (!bytes) return fail(err, subject.name, "cannot be read");
  // A MIDI file is drawn as the score the game made of it, its notes told.
  if (subject.kind == FileKind::Midi) {
    const std::optional<GameScore> game = midiAsTheGame(*bytes, arguments.roll.ticksPerSecond);
    if (!game) return fail(err, subject.name, "cannot be read");
    if (!game->mus) return fail(err, subject.name, "a MIDI file that cannot be read: " + game->error);
    for (const std::string& note : game->notes)
      std::fprintf(err, "scoreroll: %s: note: %s\n", subject.name.c_str(), note.c_str());
    bytes = ByteSource::ofMemory(game->mus);
  }
  const ScoreOpener open = [&bytes] { return bytes->open(); };
  // No picture, and no output file, for what is no score, or when nothing
  // of it is to be drawn.
  const std::optional<RollPlan> plan = planRoll(open, arguments.roll);
  if (!plan) return fail(err, subject.name, "not a MUS score");
  if (fromPastTheEnd(*plan, arguments.roll)) {
    std::fprintf(err, "scoreroll: %s: note: nothing to draw: --from is past the end of the music\n",
                 subject.name.c_str());
    return kNothingDrawn;
  }
  return draw(open, subject.name, arguments, *plan, streams.out, err);
}

}  // namespace scorevue
