// Conversions as scoreconv makes them, through its own option parser and
// conversion of one item; and an archive written again, as scoreconv
// writes a PWAD or a PK3, with one score's bytes replaced.
#include <algorithm>

#include "capi/capi_internal.h"
#include "cli/common/output_plan.h"
#include "cli/scoreconv/conv_convert.h"
#include "cli/scoreconv/conv_options.h"
#include "subjects/file_kind.h"
#include "wad/wad_update.h"
#include "zip/zip_update.h"

using scorevue::capi::fail;
using scorevue::capi::guarded;
using scorevue::capi::succeed;

namespace {

// Mend and ToMus both make MUS. They differ in what they accept: Mend refuses a MIDI file and runs
// a MUS score through the conversion, while ToMus converts MIDI and copies a MUS score unchanged.
enum class Asked { ToMidi, ToMus, Mend };

int convert(scorevue_archive* archive, std::size_t index, const char* options, void** bytes, std::size_t* size,
            char** notes, Asked asked) {
  using namespace scorevue;
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return guarded(archive, [&] {
    if (bytes == nullptr || size == nullptr) return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no place for the bytes");
    *bytes = nullptr;
    *size = 0;
    // The results are emptied before anything can fail, so an early error leaves no stale
    // pointers; `notes` may be null when the caller wants none.
    if (notes != nullptr) *notes = nullptr;
    scorevue_archive::Score* score = nullptr;
    if (const int status = capi::loadScore(archive, index, score)) return status;
    // The conversion loads its input through this subject, and so from the bytes loadScore has
    // just kept.
    const Subject subject = capi::keptSubject(*score);
    capi::CommandLine line("scoreconv", options, subject.name);
    capi::MessageStream messages;
    const std::optional<ConvOptions> parsed = parseConvOptions(line.argc(), line.argv(), messages.stream());
    if (!parsed) return fail(archive, SCOREVUE_ERROR_ARGUMENT, messages.text());
    if (parsed->files.size() != 1)
      return fail(archive, SCOREVUE_ERROR_ARGUMENT, "scoreconv: the options name a FILE of their own");
    if (parsed->output || parsed->to)
      return fail(archive, SCOREVUE_ERROR_ARGUMENT,
                  "scoreconv: the call says what is made and hands it back: no --output or --to");
    const bool midi = score->kind == SCOREVUE_KIND_MIDI;
    if (asked == Asked::Mend && midi)
      return fail(archive, SCOREVUE_ERROR_ARGUMENT, subject.name + ": a MIDI file, no MUS score to mend");
    // A score already of the kind asked for is handed back as it is.
    if (asked == Asked::ToMus && !midi) {
      *bytes = capi::copyBytes(score->bytes->data(), score->bytes->size());
      *size = score->bytes->size();
      if (notes != nullptr) *notes = capi::copyText("");
      return succeed(archive);
    }
    PlannedItem item;
    item.subject = subject;
    item.name = subject.name;
    // Naming standard output as the target sends the result to the stream given to convertItem,
    // `made`, from which it is copied below. The parser's words went to `messages`, apart from it.
    item.output = std::string(kStandardOutputName);
    item.format = asked == Asked::ToMidi ? OutputFormat::Midi : OutputFormat::Mus;
    capi::MessageStream made;
    const ConvOutcome outcome = convertItem(item, *parsed, made.stream());
    if (outcome.failed) {
      std::string message = outcome.lines;
      // The lines end in a newline for printing; an error text is handed over without it.
      if (!message.empty() && message.back() == '\n') message.pop_back();
      return fail(archive, SCOREVUE_ERROR_FORMAT, message);
    }
    // The result is binary and may hold zero bytes, so it is copied by its size and not as a C
    // string.
    const std::string written = made.whole();
    // The lines as scoreconv prints them: "NAME: note: ...".
    const std::string& said = outcome.lines;
    void* copy = capi::copyBytes(written.data(), written.size());
    if (notes != nullptr) {
      // The result is already allocated when the notes are copied, and nothing else owns it yet.
      // If that copy throws, it is freed here before the exception goes on, and `*bytes` is still
      // null.
      try {
        *notes = capi::copyText(said);
      } catch (...) {
        std::free(copy);
        throw;
      }
    }
    *bytes = copy;
    *size = written.size();
    return succeed(archive);
  });
}

}  // namespace

extern "C" {

int scorevue_to_midi(scorevue_archive* archive, std::size_t index, const char* options, void** bytes, std::size_t* size,
                     char** notes) {
  // A MIDI file asked for as MIDI is not copied straight through, as a MUS score is for ToMus: it
  // goes through convertItem as well.
  return convert(archive, index, options, bytes, size, notes, Asked::ToMidi);
}

int scorevue_to_mus(scorevue_archive* archive, std::size_t index, const char* options, void** bytes, std::size_t* size,
                    char** notes) {
  return convert(archive, index, options, bytes, size, notes, Asked::ToMus);
}

int scorevue_mend(scorevue_archive* archive, std::size_t index, const char* options, void** bytes, std::size_t* size,
                  char** notes) {
  return convert(archive, index, options, bytes, size, notes, Asked::Mend);
}

}  // extern "C"
