// A score's listing: what the lister prints for it, from the lister's own
// run over the score's kept bytes.
#include <string_view>

#include "capi/capi_internal.h"
#include "cli/scorevue/exit_status.h"
#include "cli/scorevue/run.h"
#include "text/output_buffer.h"

using scorevue::capi::fail;
using scorevue::capi::guarded;
using scorevue::capi::succeed;

extern "C" {

int scorevue_listing(scorevue_archive* archive, std::size_t index, const char* switches, char** text,
                     std::size_t* length, int* exit_status) {
  if (archive == nullptr) return SCOREVUE_ERROR_ARGUMENT;
  return guarded(archive, [&] {
    if (text == nullptr) return fail(archive, SCOREVUE_ERROR_ARGUMENT, "no place for the text");
    *text = nullptr;
    if (length != nullptr) *length = 0;
    scorevue_archive::Score* score = nullptr;
    if (const int status = scorevue::capi::loadScore(archive, index, score)) return status;
    const scorevue::Subject subject = scorevue::capi::keptSubject(*score);
    const std::vector<std::string> words = scorevue::capi::splitOptions(switches);
    std::vector<std::string_view> arguments{subject.name};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::string listing;
    int status = 0;
    {
      scorevue::OutputBuffer out(listing);
      scorevue::RunTuning tuning;
      tuning.subject = &subject;
      status = scorevue::runScorevue(arguments, out, scorevue::kNoErrorStream, tuning);
    }
    if (exit_status != nullptr) *exit_status = status;
    // What the lister says of switches it takes for no switch or a second file.
    if (status == scorevue::kBadSwitch || status == scorevue::kTooManyFiles) {
      while (!listing.empty() && listing.back() == '\n') listing.pop_back();
      return fail(archive, SCOREVUE_ERROR_ARGUMENT, listing);
    }
    *text = scorevue::capi::copyText(listing);
    if (length != nullptr) *length = listing.size();
    return succeed(archive);
  });
}

}  // extern "C"
