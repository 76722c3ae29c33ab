// A score's piano roll, drawn by scoreroll's own run with its options.
#include "capi/capi_internal.h"
#include "cli/scoreroll/roll_arguments.h"
#include "cli/scoreroll/roll_run.h"

using scorevue::capi::fail;
using scorevue::capi::guarded;
using scorevue::capi::succeed;

extern "C" {

// Runs the scoreroll tool in memory: the score is loaded, its name and the option string become a
// command line, and the parsed arguments steer the drawing into a memory stream, whose text is
// copied out for the caller to free.
int scorevue_roll_svg(scorevue_archive* archive, std::size_t index, const char* options, char** svg,
                      std::size_t* length) {
  using namespace scorevue;
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return guarded(archive, [&] {
    if (svg == nullptr) return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no place for the picture");
    *svg = nullptr;
    // The length is optional, as the text ends in a null. Both results are cleared before the
    // score is loaded, so a later failure leaves no stale pointer.
    if (length != nullptr) *length = 0;
    scorevue_archive::Score* score = nullptr;
    if (const int status = capi::loadScore(archive, index, score)) return status;
    const Subject subject = capi::keptSubject(*score);
    capi::CommandLine line("scoreroll", options, subject.name);
    capi::MessageStream messages;
    const std::optional<RollArguments> arguments = parseRollArguments(line.argc(), line.argv(), messages.stream());
    if (!arguments) return fail(archive, SCOREVUE_ERROR_ARGUMENT, messages.text());
    // The command line ends with the subject's name, so another input here came from the options.
    if (arguments->input != subject.name)
      return fail(archive, SCOREVUE_ERROR_ARGUMENT, "scoreroll: the options name a FILE of their own");
    if (!arguments->output.empty())
      return fail(archive, SCOREVUE_ERROR_ARGUMENT, "scoreroll: the picture is handed back, not written: no --output");
    capi::MessageStream picture;
    // Picture and messages go to separate streams, so no message ends up inside the SVG.
    const int status = drawSubject(subject, *arguments, {picture.stream(), messages.stream()});
    // Nothing to draw past the end (--from) is the options' fault; else the score's.
    if (status == kBadUsage || status == kNothingDrawn) return fail(archive, SCOREVUE_ERROR_ARGUMENT, messages.text());
    if (status != kDrawn) return fail(archive, SCOREVUE_ERROR_FORMAT, messages.text());
    // Taken with whole(), not text(), which would drop a final newline.
    const std::string text = picture.whole();
    *svg = capi::copyText(text);
    if (length != nullptr) *length = text.size();
    return succeed(archive);
  });
}

}  // extern "C"
